#pragma once

#include <functional>
#include <memory>

#include <QKeySequence>
#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>

#include "app/SessionBoxes.h"
#include "geo/MapPages.h"
#include "session/TallySession.h"

class QAction;
class TAboutBox;
class EvaluationWindow;
class FormStorage;
class Platform;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class PlaceColumns;
class QTreeView;
class TCSVFormatForm;
struct TallyRow;

// The main window: the input field, the tally list and the buttons. Every handler turns a key or
// click into one core call and moves the focus; the work lives in the core library.
class TMainForm : public QWidget
{
    Q_OBJECT

public:
    explicit TMainForm(Platform &platform, QWidget *parent = nullptr);
    ~TMainForm() override;

    TallySession &session() { return m_session; }
    TCSVFormatForm &csvFormatForm() { return *m_csvFormatForm; }
    TAboutBox &aboutBox() { return *m_aboutBox; }
    TallyTable &tally() { return m_session.model(); }

    // Controls, named as in the window's definition.
    QFrame *Panel1;
    QLabel *Label1;
    QLineEdit *PlzEd;
    QPushButton *EintragenBtn;
    QPushButton *ShowMapsBtn;
    QTreeView *ListView1;
    QFrame *Panel2;
    QPushButton *DelOneBtn;
    QPushButton *DelCompletePLZBtn;
    QComboBox *LandCombo;
    QPushButton *AboutBtn;
    QPushButton *BitBtn1;
    QPushButton *CSVExportBtn;
    QPushButton *BitBtn2;
    QPushButton *BitBtn3;
    QPushButton *BitBtn4;
    QPushButton *BitBtn5;
    // Under the controls: what the last change did.
    QLabel *StatusLabel;
    // Above the list while open (Strg+F): finds a code or place in the list.
    QFrame *FindBar;
    QLineEdit *FindEd;
    QLabel *FindNote;
    // Holds everything above: on a screen smaller than the layout, the content scrolls.
    QScrollArea *ContentScroll;
    // The window's commands, with their keys; undo, redo and the removals are also in the
    // list's context menu. Undo and redo act on the input field while it holds text.
    QAction *UndoAction = nullptr;
    QAction *RedoAction = nullptr;
    QAction *DelOneAction = nullptr;
    QAction *DelCompletePLZAction = nullptr;
    QAction *FindAction = nullptr;
    // Strg+Umschalt+A, and "Auswertung…" in the map button's menu: opens the Auswertung.
    QAction *EvaluationAction = nullptr;
    // "Daten zusammenführen…" in the list's context menu: adds another station's tally.
    QAction *MergeAction = nullptr;

    // The program folder, ending in "/".
    QString progpath;

    // Creation: first country, program folder, tally restored, empty coordinate table.
    void FormCreate();
    // First showing: focus to the input field.
    void FormShow();
    // The application data folder, ending in "/"; with create, missing folders are made.
    QString GetProgramDir(bool create);

    // "Über das Programm..." button: shows the Info dialog modally.
    void AboutBtnClick();

    // The map button ("Postleitzahlen auf der Karte ansehen" for the offline map,
    // "Postleitzahlen im Google Maps ansehen" for Google): writes the page of the chosen map and
    // opens it.
    void ShowMapsBtnClick();
    // The button's right-click menu: "Google Maps" and "Offline-Karte" choose what the button
    // shows from now on and show it; "Google-Maps-Schlüssel…" edits the Google key.
    void ShowMapsBtnContextPopup(QPoint at);

    // Input field key press: Enter (U+000D) counts the code in the field.
    void PlzEdKeyPress(QObject *sender, QChar &key);
    // "OK" button: does what Enter does.
    void EintragenBtnClick();
    // Enters a code count times, as if typed into the field and entered each time.
    void addplznow(const QString &code, qint32 count);

    // "Postleitzahl 1 Mal entfernen" button: takes one count from the selected row after asking.
    void DelOneBtnClick();
    // "Postleitzahl komplett entfernen" button: removes the selected row after asking.
    void DelCompletePLZBtnClick();
    // "Daten neu" button: clears the table after asking.
    void BitBtn4Click();
    // Recomputes every percentage over the total, saves and re-sorts.
    void UpdateProzente();
    // The list's comparison: count of the second row minus count of the first.
    void ListView1Compare(QObject *sender, const TallyRow &item1, const TallyRow &item2, int data,
                          int &compare);

    // Country list: a choice by the user reloads the coordinate table at once.
    void LandComboChange();
    // Empties the coordinate table and loads the chosen country's file.
    void ReadInFiles();
    // Looks a code up in the coordinate table, loading it first when it was not loaded yet.
    bool getlatlon(QString &lat, QString &lon, const QString &plz);

    // "CSV Import..." button: enters the code of every line of a chosen CSV file, with the
    // count of its second field, as that many single entries would (the session's import).
    void BitBtn1Click();

    // "CSV Export..." button: writes the table to a chosen CSV file.
    void CSVExportBtnClick();
    // Writes the table to a CSV file in the dialect of the CSV format dialog.
    void ExportToFile(const QString &fname);

    // "CSV Format..." button: shows the CSV format dialog.
    void BitBtn5Click();

    // "Daten öffnen..." button: replaces the table with a chosen tally file.
    void BitBtn2Click();
    // "Daten speichern..." button: writes the table to a chosen tally file.
    void BitBtn3Click();
    // Replaces the table with a tally file's rows; a file that cannot be opened changes nothing.
    // One that cannot be read to its end changes nothing either: the user is told how many rows
    // could be read and may open just those.
    void OpenFile(const QString &fname);

    // From now on every change is refused, because nothing can be saved (the reason, in
    // German); the user is told so at once.
    void refuseChanges(const QString &reason);
    // The user chose to end the program at start (the last save file could not be read).
    bool quitRequested() const { return m_quitRequested; }
    // Writes the whole table to a tally file.
    void SaveFile(const QString &fname);

    // Opens the "Auswertung" window beside this one (made at its first opening), or brings it
    // to the front; the input field keeps the keyboard.
    void openEvaluation();
    // The Auswertung window, or none before its first opening.
    EvaluationWindow *evaluationWindow() const { return m_evaluation; }

    // Strg+F: opens the find field over the list, or puts the focus back into it.
    void openFind();
    // Esc in the find field: closes it; the focus goes back to the input field.
    void closeFind();
    // Marks the first row from `from` on that matches the find field and brings it into view.
    void findFrom(int from);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildControls();
    void buildTopPanel();
    void buildBottomPanel();
    void buildFindBar();
    // The content inside a scroll area: a screen smaller than the layout scrolls it.
    QWidget *buildScrolledContent();
    // Keeps the window, frame included, within the screen's available area.
    void fitToScreen();
    void fitAgainWhenMoved();
    // Keys typed into the list, a button or the closed country list go to the input field.
    void connectTyping();
    // So do those typed into `window`'s tables, tabs and buttons, Enter too; its own text
    // fields keep theirs.
    void routeTypingFrom(QWidget &window);
    bool routeTypingToField(QObject *watched, QEvent *event);
    // Puts the Auswertung beside this window, never over the input field `field` (global).
    void placeEvaluation(const QRect &field);
    bool handleFindKey(QEvent *event);
    // Says in the line that the table was written to `path` ("Gespeichert", "Exportiert"),
    // its folder in the tooltip.
    void sayFileWritten(const QString &done, const QString &path);
    void connectHandlers();
    // Runs a handler and shows what it throws in the standard error box: no error crosses a
    // signal or event.
    void guarded(const std::function<void()> &handler);
    void onClick(QPushButton *button, void (TMainForm::*handler)());
    int selectedRow() const;
    // Enters the input field's text `count` times; a text that trims to nothing enters nothing.
    void enterFieldText(qint32 count);
    // Brings back the last run's tally; a damaged save file is reported with where it was kept,
    // an unreadable one with the choice of what to do.
    void restoreTally();
    // Asks what to do with a save file that cannot be read; `whyNot` names it and why.
    void askAboutUnreadable(const QString &whyNot);
    void showGoogleMap(const MapSettings &settings);
    void showOfflineMap(const MapSettings &settings);
    // Opens a written page; when no browser could be started, says where the page lies.
    void openMapPage(const QString &page);
    // The map button's caption and tooltip name the map that a plain click shows.
    void showMapChoice(const MapSettings &settings);
    void editMapKey();
    // Asks for the offline map's title and keeps it in the settings.
    void editMapTitle();
    // Shows what the last change did and brings the row it counted into view; `notCounted`, a
    // code that "Abbrechen" left uncounted just before, is named after it.
    void showNote(const QString &notCounted = QString());
    // Undo, redo, the removals and the find as actions; Strg+1, 2, 3 choose a country as the
    // list does.
    void buildActions();
    QAction *addCommand(const char *name, const QString &text, QList<QKeySequence> keys,
                        const std::function<void()> &handler);
    // Undo and redo are enabled when there is something to take back or do again, in the
    // input field while it holds text, else in the tally.
    void updateCommands();
    // A key of undo or redo, which the input field would otherwise claim for itself.
    bool isUndoOrRedoKey(const QKeyEvent &key) const;
    void undoTally();
    void redoTally();
    // Asks for another station's tally file or journal and adds it to this tally.
    void mergeTally();
    void chooseCountry(int index);
    // Before a file replaces a tally that no file holds: asks whether to save it first, and
    // does. False when nothing is to be opened.
    bool saveBeforeOpen();

    Platform &m_platform;
    // The session's questions and boxes, shown by the window.
    SessionBoxes m_boxes;
    TallySession m_session;
    PlaceColumns *m_placeColumns = nullptr;
    QList<QObject *> m_typingSources;
    MapPages m_mapPages;
    std::unique_ptr<FormStorage> m_storage;
    std::unique_ptr<TCSVFormatForm> m_csvFormatForm;
    std::unique_ptr<TAboutBox> m_aboutBox;
    EvaluationWindow *m_evaluation = nullptr;
    // The code that "Abbrechen" left uncounted: the next entry's line names it again (the entry
    // may have been typed while the question stood); any other line forgets it.
    QString m_declinedCode;
    bool m_wasShown = false;
    bool m_quitRequested = false;
};
