// The main window at the counter: the line that says what the last change did, undo and redo
// as the window's commands, and the country keys.
#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

#include "app/MainUnit.h"
#include "app/SheetImportDialog.h"
#include "io/SheetReader.h"
#include "tally/TallyTable.h"

// Builds a key sequence from the pressed key and its modifiers and looks for it among all
// shortcuts of both actions, so the platform's extra keys from keysOf count too; eventFilter uses
// this to keep only these keys from the input field.
bool TMainForm::isUndoOrRedoKey(const QKeyEvent &key) const
{
    const QKeySequence pressed(key.keyCombination());
    return UndoAction->shortcuts().contains(pressed) || RedoAction->shortcuts().contains(pressed);
}

void TMainForm::showNote(const QString &notCounted)
{
    m_declinedCode.clear();
    const ChangeNote &note = m_session.lastNote();
    // A non-empty notCounted adds " – … nicht gezählt" to the note's text and, like a warning
    // note, turns the line red.
    StatusLabel->setText(notCounted.isEmpty()
                             ? note.text
                             : note.text + QStringLiteral(" – %1 nicht gezählt").arg(notCounted));
    StatusLabel->setToolTip(QString());
    // The colours start from the window's palette each time, so the red of an earlier warning does
    // not stay on a later plain note.
    QPalette colours = palette();
    if (note.isWarning || !notCounted.isEmpty())
        colours.setColor(QPalette::WindowText, QColor(176, 32, 0));
    StatusLabel->setPalette(colours);
    // The change may have made undo or redo possible or impossible, so the enabled states are
    // brought up to date here.
    updateCommands();
    // A negative row means nothing is marked; otherwise the marked row is scrolled into view.
    if (const int row = tally().markedRow(); row >= 0)
        ListView1->scrollTo(ListView1->model()->index(row, 0));
}

void TMainForm::undoTally()
{
    // Text in the field is what the user is working on: its own undo comes first.
    if (!PlzEd->text().isEmpty()) {
        PlzEd->undo();
        return;
    }
    guarded([this] { m_session.undo(); }); // saves, re-sorts
    showNote();
    // Focus goes back to the input field so the next code can be typed straight away.
    PlzEd->setFocus();
}

void TMainForm::mergeTally()
{
    const auto path = m_platform.chooseOpenFile(
        QStringLiteral("PLZ-Dateien, Arbeitsmappen und Journale (*.plz *.xlsx *.ods *.sqlite);;"
                       "Alle Dateien (*)"),
        QStringLiteral("plz"));
    // A cancelled file choice gives no path: nothing is merged and the note stays as it was.
    if (!path)
        return;
    if (SheetReader::isWorkbookFile(*path)) // its columns chosen as the import chooses them
        guarded([this, &path] { mergeWorkbookFile(m_platform, m_session, *path, this); });
    else
        guarded([this, &path] { m_session.merge(*path); }); // one undo step, saved
    showNote();
    PlzEd->setFocus();
}

void TMainForm::redoTally()
{
    // Mirrors undoTally: while the field holds text, its own redo is used instead of the tally's.
    if (!PlzEd->text().isEmpty()) {
        PlzEd->redo();
        return;
    }
    guarded([this] { m_session.redo(); }); // saves, re-sorts
    showNote();
    PlzEd->setFocus();
}

void TMainForm::chooseCountry(int index)
{
    // Called only by the Strg+1 to Strg+3 commands, with an index below three and below the number
    // of countries in the list.
    LandCombo->setCurrentIndex(index);
    guarded([this] { LandComboChange(); });
    PlzEd->setFocus();
}

QAction *TMainForm::addCommand(const char *name, const QString &text, QList<QKeySequence> keys,
                               const std::function<void()> &handler)
{
    // The window owns the action; adding it to the window lets its keys work while the window is
    // active.
    auto *action = new QAction(text, this);
    action->setObjectName(QLatin1String(name));
    action->setShortcuts(keys);
    connect(action, &QAction::triggered, this, handler);
    addAction(action);
    return action;
}

namespace {

// The keys the program always had, then the platform's for `standard`. The first is the one a
// menu shows, so it is the one the line under the controls names.
QList<QKeySequence> keysOf(QKeySequence::StandardKey standard, QList<QKeySequence> always)
{
    // The program's own keys come first and the platform's follow, with duplicates left out. For
    // example, where the platform's undo key is Strg+Z, Undo gets just that one key.
    QList<QKeySequence> keys = always;
    for (const QKeySequence &key : QKeySequence::keyBindings(standard))
        if (!keys.contains(key))
            keys.append(key);
    return keys;
}

} // namespace

void TMainForm::buildActions()
{
    UndoAction = addCommand("UndoAction", QStringLiteral("Rückgängig"),
                            keysOf(QKeySequence::Undo, {QKeySequence(Qt::CTRL | Qt::Key_Z)}),
                            [this] { undoTally(); });
    RedoAction =
        addCommand("RedoAction", QStringLiteral("Wiederholen"),
                   keysOf(QKeySequence::Redo, {QKeySequence(Qt::CTRL | Qt::Key_Y),
                                               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}),
                   [this] { redoTally(); });
    // These commands have no keys; they click the button, so the button's own handler does the
    // work.
    DelOneAction =
        addCommand("DelOneAction", DelOneBtn->text(), {}, [this] { DelOneBtn->click(); });
    DelCompletePLZAction = addCommand("DelCompletePLZAction", DelCompletePLZBtn->text(), {},
                                      [this] { DelCompletePLZBtn->click(); });
    MergeAction = addCommand("MergeAction", QStringLiteral("Daten zusammenführen…"), {},
                             [this] { mergeTally(); });
    FindAction = addCommand("FindAction", QStringLiteral("Suchen"),
                            keysOf(QKeySequence::Find, {QKeySequence(Qt::CTRL | Qt::Key_F)}),
                            [this] { openFind(); });
    // Strg+A selects all in the input field, which always has the focus.
    EvaluationAction =
        addCommand("EvaluationAction", QStringLiteral("Auswertung…"),
                   {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A)}, [this] { openEvaluation(); });
    const Qt::Key digits[] = {Qt::Key_1, Qt::Key_2, Qt::Key_3};
    // Only the first three countries get a key, because digits has three entries; fewer countries
    // give fewer commands.
    for (int index = 0; index < LandCombo->count() && index < 3; ++index) {
        const QByteArray name = "CountryAction" + QByteArray::number(index + 1);
        addCommand(name.constData(), LandCombo->itemText(index),
                   {QKeySequence(Qt::CTRL | digits[index])},
                   [this, index] { chooseCountry(index); });
    }
    // The list's right-click menu shows exactly the actions added to it below; the two separators
    // belong to the list.
    ListView1->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *separator = new QAction(ListView1);
    separator->setSeparator(true);
    auto *mergeSeparator = new QAction(ListView1);
    mergeSeparator->setSeparator(true);
    ListView1->addActions({UndoAction, RedoAction, separator, DelOneAction, DelCompletePLZAction,
                           mergeSeparator, MergeAction});
    // The enabled states depend on the field's text and on the table, so each of these changes
    // calls updateCommands.
    connect(PlzEd, &QLineEdit::textChanged, this, &TMainForm::updateCommands);
    connect(&tally(), &TallyTable::modelReset, this, &TMainForm::updateCommands);
    connect(&tally(), &TallyTable::batchFinished, this, &TMainForm::updateCommands);
    updateCommands();
}

void TMainForm::updateCommands()
{
    if (!UndoAction)
        return; // a handler ran while the window was being built
    const bool inField = !PlzEd->text().isEmpty();
    // Text in the field enables undo and redo even when the session has no step, because undoTally
    // and redoTally then pass the command to the field.
    UndoAction->setEnabled(inField || m_session.canUndo());
    RedoAction->setEnabled(inField || m_session.canRedo());
}
