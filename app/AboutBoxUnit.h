#pragma once

#include <QDialog>
#include <QString>

class Platform;
class QFrame;
class QLabel;
class QPushButton;

// The "Info" dialog: the logo, the product line, the year-and-holder line, the maker's note and
// lines, the credits, a button that opens the maker's web address, and OK. Created once at start
// and shown modally as often as asked.
class TAboutBox : public QDialog
{
    Q_OBJECT

public:
    explicit TAboutBox(Platform &platform, QWidget *parent = nullptr);

    // The text with its first "XXXX" replaced by the year; without one it stays as it is.
    static QString withYear(const QString &text, int year);

    // Controls, named as in the dialog's definition.
    QFrame *Panel1;
    QLabel *ProgramIcon;
    QLabel *ProductName;
    QLabel *Copyright;
    // Beside the holder line: the program's version, as `brivola --version` prints it.
    QLabel *VersionLabel;
    QLabel *Comments;
    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    QLabel *CreditsLabel;
    QPushButton *BitBtnXP1;
    QPushButton *BitBtn1;

    // Puts the current year into Copyright, once.
    void FormCreate();
    // Opens the maker's web address; the dialog stays open.
    void BitBtnXP1Click();

private:
    void buildControls();

    Platform &m_platform;
};
