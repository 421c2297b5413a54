/*
 * Checks the dialog layer by acting as both the program and the user: the setControl functions
 * change a DialogRecord from the program's side, and functions such as userEditedText report what
 * a user did. Some tests work on a loaded record alone, since the record holds the state and needs
 * no window. The others build a FakeWindowSystem from a FakeScreen and a script; runDialogModal
 * then opens the fake window and the script runs inside that call, comparing screen and record.
 * The window system therefore has to exist before the run starts, and a script normally finishes
 * by pressing ID_EXIT. The screen outlives the run, so its counters can be checked afterwards.
 */
#include "dialog/dialog.h"
#include "fake_window.h"
#include "resources/resource_ids.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace isoberg {
namespace {

using testing::FakeScreen;
using testing::FakeWindowSystem;
using testing::typeInto;

// One run of a handler, with the arguments it was given, so that tests can check who was called
// and why as well as how often.
struct HandlerCall {
    int controlId;
    ControlEvent event;
};

// A loaded calculator template with a handler on each control that records its calls.
struct RecordingDialog {
    DialogRecord dialog;
    // Calls in the order they happened. A test that needs handlers to run during its set-up clears
    // this before the step it measures.
    std::vector<HandlerCall> calls;

    // Only edit boxes and radio buttons get the recorder. Push buttons are left without a handler
    // on purpose, because a handler on ID_EXIT would run instead of ending the dialog and the
    // scripts could not finish.
    RecordingDialog() {
        // EXPECT is used because the ASSERT macros return from the function on failure, which a
        // constructor does not allow.
        EXPECT_TRUE(loadDialog(IDD_CALCULATOR, dialog));
        for (const ControlRecord& control : dialog.controls) {
            if (control.kind == ControlKind::Edit || control.kind == ControlKind::RadioButton) {
                setControlHandler(dialog, control.id, recorder());
            }
        }
    }

    // The handler captures this, so the object has to stay where it is while its dialog is in use.
    // A copy's handlers would still append to the original's calls.
    ControlHandler recorder() {
        return [this](DialogRecord&, int controlId, ControlEvent event) {
            calls.push_back({controlId, event});
        };
    }
};

TEST(DialogLoad, FindsOnlyTheCalculatorTemplate) {
    // The same record goes through all the refused loads and then the good one, so a refused load
    // must leave it fit for another try.
    DialogRecord dialog;
    for (int id : {0, 100, 102, 106, -1}) {
        EXPECT_FALSE(loadDialog(id, dialog)) << id;
    }
    ASSERT_TRUE(loadDialog(IDD_CALCULATOR, dialog));
    // The number is tied to the template: adding a control changes it here and also in the count
    // of writes expected when a window opens.
    EXPECT_EQ(dialog.controls.size(), 43u);
    // Compares pointers: the record refers to the template that the lookup returns and holds no
    // copy of it.
    EXPECT_EQ(dialog.dialogTemplate, findDialogTemplate(IDD_CALCULATOR));
    EXPECT_EQ(findControl(dialog, IDC_PRESSURE)->text, "");
    EXPECT_EQ(findControl(dialog, ID_EXIT)->text, "Exit");
    // Releasing empties the control list and drops the template pointer, which brings the record
    // back to its unloaded state.
    releaseDialog(dialog);
    EXPECT_TRUE(dialog.controls.empty());
    EXPECT_EQ(dialog.dialogTemplate, nullptr);
}

TEST(DialogLoad, FindControlKnowsEveryIdentifierAndNothingElse) {
    DialogRecord dialog;
    EXPECT_EQ(findControl(dialog, ID_EXIT), nullptr) << "nothing loaded yet";
    ASSERT_TRUE(loadDialog(IDD_CALCULATOR, dialog));
    for (const ControlRecord& control : dialog.controls) {
        const ControlRecord* found = findControl(dialog, control.id);
        ASSERT_NE(found, nullptr) << control.id;
        // Identifiers are compared, not addresses. Items that share -1 are all answered with the
        // first of them, so for the later ones the control found is not the one the loop is at.
        EXPECT_EQ(found->id, control.id);
    }
    // The three items nobody addresses share -1; the first of them is the "V/Vo" label.
    EXPECT_EQ(findControl(dialog, IDC_STATIC)->text, "V/Vo");
    // Values next to and between the real identifiers, plus both ends of int, which would expose a
    // lookup that computes an index from the identifier without checking it.
    for (int id :
         {-2, 0, 7, 1050, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
        EXPECT_EQ(findControl(dialog, id), nullptr) << id;
    }
}

// The run reports -1 in two situations: no factory is set, or the factory returns a null window.
TEST(DialogRun, WithoutWindowSystemGivesMinusOne) {
    RecordingDialog d;
    setDialogWindowFactory({});
    EXPECT_EQ(runDialogModal(d.dialog), -1);
    setDialogWindowFactory([](DialogRecord&) { return std::unique_ptr<DialogWindow>{}; });
    EXPECT_EQ(runDialogModal(d.dialog), -1);
    // The factory is set without naming a dialog, so it is shared by the whole process. Clearing
    // it keeps this test's factory from reaching later tests.
    setDialogWindowFactory({});
}

TEST(DialogRun, StoredValuesReachTheNewWindowWithoutHandlers) {
    RecordingDialog d;
    // No window exists yet, so these calls only change the record. The first write to the new
    // window has to carry all of them.
    setControlText(d.dialog, IDC_PRESSURE, "0.0");
    setControlLogical(d.dialog, IDC_VINET, true);
    setControlLogical(d.dialog, IDC_KPP0, false, ControlSelector::ENABLED);
    setControlInteger(d.dialog, IDC_PRECISION_SPIN, 2, ControlSelector::RANGE_MIN);
    setControlInteger(d.dialog, IDC_PRECISION_SPIN, 8, ControlSelector::RANGE_MAX);
    setControlInteger(d.dialog, IDC_PRECISION_SPIN, 7, ControlSelector::POSITION);

    FakeScreen screen;
    screen.echoWrites = true; // a toolkit that reports every text write as a change
    // The script runs after the window has received its first values, so it can compare the screen
    // straight away.
    FakeWindowSystem windows(screen, [](DialogRecord& dialog, FakeScreen& shown) {
        EXPECT_EQ(shown.at(dialog, IDC_PRESSURE).text, "0.0");
        EXPECT_TRUE(shown.at(dialog, IDC_VINET).checked);
        EXPECT_FALSE(shown.at(dialog, IDC_KPP0).enabled);
        EXPECT_EQ(shown.at(dialog, IDC_PRECISION_SPIN).rangeMin, 2);
        EXPECT_EQ(shown.at(dialog, IDC_PRECISION_SPIN).rangeMax, 8);
        EXPECT_EQ(shown.at(dialog, IDC_PRECISION_SPIN).position, 7);
        // The test never sets this box. Its "7" comes from the position given to the spin, whose
        // buddy it is.
        EXPECT_EQ(shown.at(dialog, IDC_PRECISION).text, "7");
        userPressedButton(dialog, ID_EXIT);
    });
    EXPECT_EQ(runDialogModal(d.dialog), ID_EXIT);
    // Every write was echoed as a change and the edit boxes have recorders, so an empty list shows
    // that the echoes were dropped.
    EXPECT_TRUE(d.calls.empty());
    // Writes have to happen while the record's updating flag is up, because that flag is what
    // makes the layer ignore the echoes they cause.
    EXPECT_EQ(screen.writesWhileNotUpdating, 0);
    // As many writes as there are controls: opening the window writes the unset controls too.
    EXPECT_EQ(screen.writeLog.size(), 43u);
    // The record must not keep pointing to the window once the run is over.
    EXPECT_EQ(d.dialog.window, nullptr);
}

// Covers the deferred path: sets made in a handler change the record and mark the control dirty,
// and the window is written once the handler has returned.
TEST(DialogRun, SetsInsideAHandlerAreWrittenTogetherWhenItReturns) {
    RecordingDialog d;
    FakeScreen screen;
    int handlerRuns = 0;
    // Replaces the recorder that RecordingDialog put on this box; a control's new handler takes
    // the place of the old one.
    setControlHandler(d.dialog, IDC_PRESSURE,
                      [&](DialogRecord& dialog, int controlId, ControlEvent event) {
                          ++handlerRuns;
                          EXPECT_EQ(controlId, IDC_PRESSURE);
                          EXPECT_EQ(event, ControlEvent::CHANGED);
                          // The depth is above zero while a handler runs, and this is how a set
                          // made in one differs from a set made outside.
                          EXPECT_GT(dialog.handlerDepth, 0);
                          setControlText(dialog, IDC_VOLUME, "9.19019");
                          setControlText(dialog, IDC_VRATIO, "0.91902");
                          setControlLogical(dialog, IDC_STRAIN, false, ControlSelector::ENABLED);
                          // Nothing reaches the window while the handler runs, and a get sees the
                          // new value.
                          EXPECT_EQ(screen.at(dialog, IDC_VOLUME).text, "");
                          // Dirty means that the record is ahead of the window for this control.
                          EXPECT_TRUE(findControl(dialog, IDC_VOLUME)->dirty);
                          EXPECT_EQ(getControlText(dialog, IDC_VOLUME), "9.19019");
                          EXPECT_TRUE(screen.at(dialog, IDC_STRAIN).enabled);
                      });
    FakeWindowSystem windows(screen, [](DialogRecord& dialog, FakeScreen& shown) {
        // Forgets the writes made on opening, so the log below holds only what the handler caused.
        shown.writeLog.clear();
        typeInto(dialog, shown, IDC_PRESSURE, "10", 2);
        EXPECT_EQ(shown.at(dialog, IDC_VOLUME).text, "9.19019");
        EXPECT_EQ(shown.at(dialog, IDC_VRATIO).text, "0.91902");
        EXPECT_FALSE(shown.at(dialog, IDC_STRAIN).enabled);
        // IDC_PRESSURE is not in the list: the typed text came from the window, so it is not
        // written back.
        EXPECT_EQ(shown.writeLog, (std::vector<int>{IDC_VOLUME, IDC_VRATIO, IDC_STRAIN}));
        // The flags have to be cleared with the write, or the next one would send these controls
        // again.
        for (const ControlRecord& control : dialog.controls) {
            EXPECT_FALSE(control.dirty) << control.id;
        }
        EXPECT_EQ(dialog.handlerDepth, 0);
        userPressedButton(dialog, ID_EXIT);
    });
    EXPECT_EQ(runDialogModal(d.dialog), ID_EXIT);
    EXPECT_EQ(handlerRuns, 1);
    EXPECT_EQ(screen.writesWhileNotUpdating, 0);
}

// The counterpart of the deferred path: with no handler running, each set reaches the window
// before the call returns and leaves nothing dirty.
TEST(DialogRun, SetsOutsideAHandlerAreWrittenAtOnce) {
    RecordingDialog d;
    FakeScreen screen;
    FakeWindowSystem windows(screen, [](DialogRecord& dialog, FakeScreen& shown) {
        setControlText(dialog, IDC_STRAIN, "0.5");
        EXPECT_EQ(shown.at(dialog, IDC_STRAIN).text, "0.5");
        EXPECT_FALSE(findControl(dialog, IDC_STRAIN)->dirty);
        setControlLogical(dialog, IDC_ORDER4, true);
        EXPECT_TRUE(shown.at(dialog, IDC_ORDER4).checked);
        userPressedButton(dialog, ID_EXIT);
    });
    runDialogModal(d.dialog);
    // Checking a radio button from the program does not count as a click, so its recorder stays
    // silent.
    EXPECT_TRUE(d.calls.empty());
}

// With echoes on, writing IDC_VOLUME makes the fake window report a change there. Were that report
// not dropped, the recorder on that box would add a second entry to calls.
TEST(DialogRun, TheProgramsOwnWritesNeverCallAHandler) {
    RecordingDialog d;
    FakeScreen screen;
    screen.echoWrites = true;
    setControlHandler(d.dialog, IDC_PRESSURE, [&](DialogRecord& dialog, int, ControlEvent) {
        d.calls.push_back({IDC_PRESSURE, ControlEvent::CHANGED});
        setControlText(dialog, IDC_VOLUME, "1");
    });
    FakeWindowSystem windows(screen, [](DialogRecord& dialog, FakeScreen& shown) {
        setControlText(dialog, IDC_VOLUME, "2"); // outside a handler, echoed and dropped
        typeInto(dialog, shown, IDC_PRESSURE, "5", 1);
        userPressedButton(dialog, ID_EXIT);
    });
    runDialogModal(d.dialog);
    // The single entry is the typed one. Neither the direct write of "2" nor the handler's write
    // of "1" added another.
    ASSERT_EQ(d.calls.size(), 1u);
    EXPECT_EQ(d.calls[0].controlId, IDC_PRESSURE);
}

TEST(DialogRun, UserActionsDuringAnUpdateAreDropped) {
    RecordingDialog d;
    // Raised by hand to imitate a window write in progress, so the guard can be tested without a
    // window.
    d.dialog.updating = true;
    userEditedText(d.dialog, IDC_PRESSURE, "1", 1);
    userClickedRadio(d.dialog, IDC_VINET);
    userSteppedUpDown(d.dialog, IDC_PRECISION_SPIN, 1);
    userPressedButton(d.dialog, ID_EXIT);
    EXPECT_TRUE(d.calls.empty());
    EXPECT_EQ(findControl(d.dialog, IDC_PRESSURE)->text, "");
    EXPECT_FALSE(findControl(d.dialog, IDC_VINET)->checked);
    // The guard covers push buttons too, so a press that arrives during an update cannot end the
    // dialog.
    EXPECT_FALSE(d.dialog.ended);
}

// The record is the one source for reads. The window changes it only by reporting an event, and a
// change on the screen alone goes unnoticed.
TEST(DialogRun, ReadsComeFromTheRecordWhichHoldsTheEventsTextOnce) {
    RecordingDialog d;
    FakeScreen screen;
    setControlHandler(d.dialog, IDC_PRESSURE, [&](DialogRecord& dialog, int, ControlEvent) {
        // The event's text and caret are in the record before the handler runs.
        EXPECT_EQ(getControlText(dialog, IDC_PRESSURE), "12");
        EXPECT_EQ(findControl(dialog, IDC_PRESSURE)->caret, 1);
        setControlText(dialog, IDC_K0, "new");
        EXPECT_EQ(getControlText(dialog, IDC_K0), "new");
    });
    FakeWindowSystem windows(screen, [](DialogRecord& dialog, FakeScreen& shown) {
        typeInto(dialog, shown, IDC_PRESSURE, "12", 1);
        EXPECT_EQ(shown.at(dialog, IDC_K0).text, "new");
        // Whatever a window shows that it did not report is not read: the record decides.
        shown.at(dialog, IDC_V0).text = "250";
        EXPECT_EQ(getControlText(dialog, IDC_V0), "");
        shown.at(dialog, IDC_ORDER2).checked = true;
        EXPECT_FALSE(getControlLogical(dialog, IDC_ORDER2));
        // A write keeps the caret the window has now, which the user may have moved since.
        shown.at(dialog, IDC_VOLUME).text = "123456";
        shown.at(dialog, IDC_VOLUME).caret = 4;
        setControlText(dialog, IDC_VOLUME, "9.87654");
        // The caret is taken from the window and not from the record. The new text has 7
        // characters, so position 4 still fits.
        EXPECT_EQ(shown.at(dialog, IDC_VOLUME).caret, 4);
        setControlText(dialog, IDC_VOLUME, "9.8");
        // The new text has only 3 characters, so the caret moves from 4 to the end: the smaller of
        // 4 and 3.
        EXPECT_EQ(shown.at(dialog, IDC_VOLUME).caret, 3);
        userPressedButton(dialog, ID_EXIT);
    });
    runDialogModal(d.dialog);
}

// One edit followed by a rewrite: the text and caret the user leaves, what the handler then writes
// to the same box, and the text and caret expected afterwards.
struct CaretCase {
    std::string before;
    int caret;
    std::string written;
    // Kept apart from the written text because trailing blanks are dropped: "ab   " is shown as
    // "ab".
    std::string shown;
    int caretAfter;
};

// Has no members of its own; it only gives the parameterized tests a suite name and their
// parameter type.
class EditBoxWrite : public ::testing::TestWithParam<CaretCase> {};

// The caret after a write is the smaller of its old position and the new length in characters.
// With "123456789" and the caret at 9, writing "*******" puts it at 7; with "1.5" and the caret at
// 2, writing "NaN" leaves it at 2.
TEST_P(EditBoxWrite, KeepsTheCaretLimitedToTheNewLength) {
    const CaretCase& c = GetParam();
    DialogRecord dialog;
    ASSERT_TRUE(loadDialog(IDD_CALCULATOR, dialog));
    setControlHandler(dialog, IDC_VOLUME, [&](DialogRecord& record, int, ControlEvent) {
        setControlText(record, IDC_VOLUME, c.written);
    });
    // No window is open, so the caret to keep is the one that this event stores in the record.
    userEditedText(dialog, IDC_VOLUME, c.before, c.caret);
    const ControlRecord& volume = *findControl(dialog, IDC_VOLUME);
    EXPECT_EQ(volume.text, c.shown);
    EXPECT_EQ(volume.caret, c.caretAfter);
}

// Two cases pin down details. For "ab   " the blanks go before the caret is limited, giving 2
// where the untrimmed length would give 5. In the last case two characters of two bytes each
// remain, so the caret goes to 2; counting 4 bytes would have left it at 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditBoxWrite,
    ::testing::Values(
        CaretCase{"9", 1, "9.00000", "9.00000", 1}, CaretCase{"9.1901", 6, "9.19010", "9.19010", 6},
        CaretCase{"123456789", 9, "*******", "*******", 7},
        CaretCase{"12", 0, "12.0000", "12.0000", 0}, CaretCase{"1.5", 2, "NaN", "NaN", 2},
        CaretCase{"abcdef", 6, "ab   ", "ab", 2}, CaretCase{"x", 1, "", "", 0},
        // The caret counts characters, not bytes of their UTF-8 form.
        CaretCase{"\xc3\xa4\xc3\xa4\xc3\xa4", 3, "\xc3\xa4\xc3\xa4", "\xc3\xa4\xc3\xa4", 2}));

TEST(DialogText, GetCutsTo256CharactersAndSetDropsTrailingBlanks) {
    DialogRecord dialog;
    ASSERT_TRUE(loadDialog(IDD_CALCULATOR, dialog));
    // Longer than the limit of 256. As all the characters are alike, the check below is about the
    // length that a read returns.
    setControlText(dialog, IDC_PRESSURE, std::string(300, '7'));
    EXPECT_EQ(getControlText(dialog, IDC_PRESSURE), std::string(256, '7'));
    setControlText(dialog, IDC_PRESSURE, "1.5     ");
    EXPECT_EQ(getControlText(dialog, IDC_PRESSURE), "1.5");
    // Only trailing blanks are dropped, so leading ones have to come back unchanged.
    setControlText(dialog, IDC_PRESSURE, "  1.5");
    EXPECT_EQ(getControlText(dialog, IDC_PRESSURE), "  1.5");
}

// Naming a control or selector that the dialog lacks is a programming error: it stops the
// program at the call, saying which.
TEST(DialogChecksDeathTest, AnUnknownControlOrSelectorStopsTheProgram) {
#ifndef ISOBERG_DIALOG_CHECKS
    // The skip also leaves the test function, so the death checks below are compiled in such a
    // build but not run.
    GTEST_SKIP() << "a release build ignores such calls";
#endif
    DialogRecord dialog;
    ASSERT_TRUE(loadDialog(IDD_CALCULATOR, dialog));
    // The statement runs in a child process, so this test and its record carry on afterwards. The
    // string is a pattern that has to match what the child prints to its error output.
    EXPECT_DEATH(getControlText(dialog, 4711), "no control with identifier 4711");
    EXPECT_DEATH(setControlText(dialog, 1050, "1"), "no control with identifier 1050");
    EXPECT_DEATH(setControlLogical(dialog, -2, true), "no control with identifier -2");
    EXPECT_DEATH(setControlInteger(dialog, 0, 1), "no control with identifier 0");
    EXPECT_DEATH(setControlHandler(dialog, 7, {}), "no control with identifier 7");
    EXPECT_DEATH(setControlTooltip(dialog, 4711, "x"), "no control with identifier 4711");
    EXPECT_DEATH(setControlWarning(dialog, 4711, true), "no control with identifier 4711");
    // The functions that report user actions check the identifier as well, not only those the
    // program calls.
    EXPECT_DEATH(userEditedText(dialog, 4711, "1", 1), "no control with identifier 4711");
    // Braces can build a selector value that has no name. The control is a real one here, so the
    // selector alone is what stops the call.
    EXPECT_DEATH(setControlInteger(dialog, IDC_PRECISION_SPIN, 1, ControlSelector{-7}),
                 "no selector -7");
    EXPECT_DEATH(getControlLogical(dialog, IDC_VINET, ControlSelector{1}), "no selector 1");
    // A selector that is valid elsewhere is still refused for a text. The message gives its
    // number, so the expected string depends on ENABLED being -3.
    EXPECT_DEATH(setControlText(dialog, IDC_PRESSURE, "1", ControlSelector::ENABLED),
                 "a text takes no selector, given -3");
    // An edit box has no checked state, so a logical value without a selector has nothing to set.
    // The message contains the number of IDC_PRESSURE and would change with it.
    EXPECT_DEATH(setControlLogical(dialog, IDC_PRESSURE, true),
                 "a logical value cannot be the text of edit box 1000");
    // The lookup itself only answers.
    EXPECT_EQ(findControl(dialog, 4711), nullptr);
}

// What a call without a selector means depends on the kind of control: the text of an edit box,
// the checked state of a radio button, the position of a spin, or whether a push button is
// enabled.
TEST(DialogSelectors, AbsentMeansTextStatePositionOrEnabled) {
    DialogRecord dialog;
    ASSERT_TRUE(loadDialog(IDD_CALCULATOR, dialog));
    setControlInteger(dialog, IDC_PRESSURE, -12);
    EXPECT_EQ(findControl(dialog, IDC_PRESSURE)->text, "-12");
    setControlInteger(dialog, IDC_ORDER4, 1);
    EXPECT_TRUE(findControl(dialog, IDC_ORDER4)->checked);
    setControlInteger(dialog, IDC_PRECISION_SPIN, 5);
    EXPECT_EQ(findControl(dialog, IDC_PRECISION_SPIN)->position, 5);
    setControlLogical(dialog, ID_EXIT, false);
    EXPECT_FALSE(getControlLogical(dialog, ID_EXIT));
    EXPECT_FALSE(findControl(dialog, ID_EXIT)->enabled);
    setControlLogical(dialog, IDC_VINET, true, ControlSelector::STATE);
    EXPECT_TRUE(getControlLogical(dialog, IDC_VINET, ControlSelector::STATE));
    // The state and the enabled flag are separate. This one was never set, so it still has the
    // value it was loaded with.
    EXPECT_TRUE(getControlLogical(dialog, IDC_VINET, ControlSelector::ENABLED));
    setControlLogical(dialog, IDC_VINET, false, ControlSelector::ENABLED);
    EXPECT_FALSE(getControlLogical(dialog, IDC_VINET, ControlSelector::ENABLED));
    // Graying the button did not uncheck it.
    EXPECT_TRUE(getControlLogical(dialog, IDC_VINET));
}

// The template has separate radio groups: IDC_BIRCH_MURNAGHAN and IDC_NATURAL_STRAIN exclude each
// other, and so do IDC_ORDER2 and IDC_ORDER3. A check in one group must leave the other alone.
TEST(DialogRadio, ProgramCheckClearsOnlyItsOwnGroup) {
    DialogRecord dialog;
    ASSERT_TRUE(loadDialog(IDD_CALCULATOR, dialog));
    setControlLogical(dialog, IDC_BIRCH_MURNAGHAN, true);
    setControlLogical(dialog, IDC_ORDER3, true);
    setControlLogical(dialog, IDC_NATURAL_STRAIN, true);
    EXPECT_FALSE(getControlLogical(dialog, IDC_BIRCH_MURNAGHAN));
    EXPECT_TRUE(getControlLogical(dialog, IDC_NATURAL_STRAIN));
    EXPECT_TRUE(getControlLogical(dialog, IDC_ORDER3));
    setControlLogical(dialog, IDC_ORDER2, true);
    EXPECT_FALSE(getControlLogical(dialog, IDC_ORDER3));
    EXPECT_TRUE(getControlLogical(dialog, IDC_NATURAL_STRAIN));
    // Unchecking touches no other button.
    setControlLogical(dialog, IDC_ORDER2, false);
    // The program may leave a group with no button checked; no other button is selected in its
    // place.
    EXPECT_FALSE(getControlLogical(dialog, IDC_ORDER2));
    EXPECT_TRUE(getControlLogical(dialog, IDC_NATURAL_STRAIN));
}

TEST(DialogRadio, ClickChecksClearsTheGroupThenRunsTheHandler) {
    RecordingDialog d;
    setControlLogical(d.dialog, IDC_BIRCH_MURNAGHAN, true);
    setControlLogical(d.dialog, IDC_ORDER3, true);
    // Both flags start as false, so the final checks also fail if the handler never runs.
    bool checkedInHandler = false;
    bool othersClearedInHandler = false;
    setControlHandler(d.dialog, IDC_VINET,
                      [&](DialogRecord& dialog, int controlId, ControlEvent event) {
                          EXPECT_EQ(controlId, IDC_VINET);
                          EXPECT_EQ(event, ControlEvent::CLICKED);
                          // The record already has the new selection when the handler starts, so a
                          // handler can compute from it without looking at the event.
                          checkedInHandler = getControlLogical(dialog, IDC_VINET);
                          othersClearedInHandler = !getControlLogical(dialog, IDC_BIRCH_MURNAGHAN);
                      });
    FakeScreen screen;
    FakeWindowSystem windows(screen, [](DialogRecord& dialog, FakeScreen& shown) {
        userClickedRadio(dialog, IDC_VINET);
        EXPECT_TRUE(shown.at(dialog, IDC_VINET).checked);
        EXPECT_FALSE(shown.at(dialog, IDC_BIRCH_MURNAGHAN).checked);
        // The order buttons form another group, so this click must leave their selection as it
        // was.
        EXPECT_TRUE(shown.at(dialog, IDC_ORDER3).checked);
        userPressedButton(dialog, ID_EXIT);
    });
    runDialogModal(d.dialog);
    EXPECT_TRUE(checkedInHandler);
    EXPECT_TRUE(othersClearedInHandler);
}

TEST(DialogRadio, AGrayedRadioButtonCannotBeClicked) {
    RecordingDialog d;
    setControlLogical(d.dialog, IDC_ORDER4, false, ControlSelector::ENABLED);
    userClickedRadio(d.dialog, IDC_ORDER4);
    EXPECT_FALSE(getControlLogical(d.dialog, IDC_ORDER4));
    // A grayed button ignores the click completely: it is not checked and its handler is not run.
    EXPECT_TRUE(d.calls.empty());
    // Only radio buttons take radio clicks.
    userClickedRadio(d.dialog, IDC_PRESSURE);
    EXPECT_TRUE(d.calls.empty());
}

TEST(DialogRadio, SpaceSelectsTheFocusedRadioButton) {
    RecordingDialog d;
    // The key takes the same path as a click, so the button becomes checked and its handler runs
    // once.
    userPressedKey(d.dialog, IDC_ORDER2, DialogKey::Space);
    EXPECT_TRUE(getControlLogical(d.dialog, IDC_ORDER2));
    ASSERT_EQ(d.calls.size(), 1u);
    EXPECT_EQ(d.calls[0].controlId, IDC_ORDER2);
}

TEST(DialogHandlers, RunOnlyOnTheirEvent) {
    DialogRecord dialog;
    ASSERT_TRUE(loadDialog(IDD_CALCULATOR, dialog));
    int runs = 0;
    setControlHandler(
        dialog, IDC_PRESSURE, [&](DialogRecord&, int, ControlEvent) { ++runs; },
        ControlEvent::CLICKED);
    // Typing raises CHANGED, and the handler was registered for CLICKED, so it must not run.
    userEditedText(dialog, IDC_PRESSURE, "1", 1);
    EXPECT_EQ(runs, 0);
    setControlHandler(
        dialog, IDC_PRESSURE, [&](DialogRecord&, int, ControlEvent) { ++runs; },
        ControlEvent::CHANGED);
    userEditedText(dialog, IDC_PRESSURE, "12", 2);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(findControl(dialog, IDC_PRESSURE)->text, "12");
    EXPECT_EQ(findControl(dialog, IDC_PRESSURE)->caret, 2);
    // A caret outside the text is brought into it.
    userEditedText(dialog, IDC_PRESSURE, "123", 99);
    // The reported position 99 is cut to the length of "123", which is 3, so that later code can
    // rely on the caret lying within the text.
    EXPECT_EQ(findControl(dialog, IDC_PRESSURE)->caret, 3);
}

TEST(DialogHandlers, AGrayedEditBoxTakesNoInput) {
    DialogRecord dialog;
    ASSERT_TRUE(loadDialog(IDD_CALCULATOR, dialog));
    int runs = 0;
    // No event is named here, and the last edit of this test shows that such a handler runs when
    // text is typed.
    setControlHandler(dialog, IDC_STRAIN, [&](DialogRecord&, int, ControlEvent) { ++runs; });
    setControlLogical(dialog, IDC_STRAIN, false, ControlSelector::ENABLED);
    userEditedText(dialog, IDC_STRAIN, "0.1", 3);
    EXPECT_EQ(runs, 0);
    // The refused text is not stored either, so the record does not drift from what the box is
    // meant to hold.
    EXPECT_EQ(findControl(dialog, IDC_STRAIN)->text, "");
    // Enabling the box and repeating the same edit shows that graying was the only thing that
    // blocked it.
    setControlLogical(dialog, IDC_STRAIN, true, ControlSelector::ENABLED);
    userEditedText(dialog, IDC_STRAIN, "0.1", 3);
    EXPECT_EQ(runs, 1);
}

TEST(DialogButtons, APushButtonWithoutHandlerEndsTheRunWithItsId) {
    RecordingDialog d;
    FakeScreen screen;
    FakeWindowSystem windows(screen, [](DialogRecord& dialog, FakeScreen& shown) {
        userPressedButton(dialog, ID_EXIT);
        // The window is told once to stop its modal loop, while the record keeps the identifier
        // that runDialogModal returns.
        EXPECT_EQ(shown.endModalCalls, 1);
        EXPECT_TRUE(dialog.ended);
        EXPECT_EQ(dialog.result, ID_EXIT);
    });
    EXPECT_EQ(runDialogModal(d.dialog), ID_EXIT);
}

// A handler takes the place of the default action. The press is then an ordinary CLICKED event and
// leaves the dialog open.
TEST(DialogButtons, APushButtonWithAHandlerRunsItInstead) {
    DialogRecord dialog;
    ASSERT_TRUE(loadDialog(IDD_CALCULATOR, dialog));
    int runs = 0;
    setControlHandler(dialog, ID_EXIT, [&](DialogRecord&, int controlId, ControlEvent event) {
        EXPECT_EQ(controlId, ID_EXIT);
        EXPECT_EQ(event, ControlEvent::CLICKED);
        ++runs;
    });
    userPressedButton(dialog, ID_EXIT);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(dialog.ended);
}

// One key pressed with a given control in focus, and whether that has to end the run.
struct KeyCase {
    const char* name;
    int focus;
    DialogKey key;
    bool ends;
};

class DialogKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(DialogKeys, OnlyEnterOrSpaceOnAPushButtonEndsTheRun) {
    const KeyCase& c = GetParam();
    RecordingDialog d;
    FakeScreen screen;
    FakeWindowSystem windows(screen, [&c](DialogRecord& dialog, FakeScreen&) {
        userPressedKey(dialog, c.focus, c.key);
    });
    // A run that stops without the dialog having ended gives -2, which is distinct from the -1 for
    // having no window.
    EXPECT_EQ(runDialogModal(d.dialog), c.ends ? ID_EXIT : -2);
    EXPECT_EQ(screen.endModalCalls, c.ends ? 1 : 0);
    // Keys pressed in an edit box run no handler here. Typed text is reported separately, through
    // userEditedText, and IDC_PRESSURE has no spin for the Up key to step.
    EXPECT_TRUE(d.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DialogKeys,
    ::testing::Values(KeyCase{"EnterOnExit", ID_EXIT, DialogKey::Enter, true},
                      KeyCase{"SpaceOnExit", ID_EXIT, DialogKey::Space, true},
                      KeyCase{"EscapeOnExit", ID_EXIT, DialogKey::Escape, false},
                      KeyCase{"EnterInPressure", IDC_PRESSURE, DialogKey::Enter, false},
                      KeyCase{"EscapeInPressure", IDC_PRESSURE, DialogKey::Escape, false},
                      KeyCase{"SpaceInPressure", IDC_PRESSURE, DialogKey::Space, false},
                      KeyCase{"UpInPressure", IDC_PRESSURE, DialogKey::Up, false},
                      KeyCase{"EnterInPrecision", IDC_PRECISION, DialogKey::Enter, false}),
    [](const ::testing::TestParamInfo<KeyCase>& testParam) {
        // GoogleTest builds the test's name from this, so the names have to be unique within the
        // table and consist of letters, digits or underscores.
        return std::string(testParam.param.name);
    });

TEST(DialogButtons, TheCloseBoxDoesNothing) {
    RecordingDialog d;
    FakeScreen screen;
    FakeWindowSystem windows(screen, [](DialogRecord& dialog, FakeScreen&) {
        // The window only passes the request on. The record does not end, so the run stops with -2
        // when the script returns and no end call reaches the window.
        userClosedWindow(dialog);
        EXPECT_FALSE(dialog.ended);
    });
    EXPECT_EQ(runDialogModal(d.dialog), -2);
    EXPECT_EQ(screen.endModalCalls, 0);
}

// The calculator's precision spin: range 2 to 8, position 7, buddy IDC_PRECISION.
struct SpinDialog : RecordingDialog {
    // The base constructor has already put a recorder on the Precision box, so a test can see
    // whether a step was reported to it.
    SpinDialog() {
        setControlInteger(dialog, IDC_PRECISION_SPIN, 2, ControlSelector::RANGE_MIN);
        setControlInteger(dialog, IDC_PRECISION_SPIN, 8, ControlSelector::RANGE_MAX);
        setControlInteger(dialog, IDC_PRECISION_SPIN, 7, ControlSelector::POSITION);
    }
    std::string buddyText() { return getControlText(dialog, IDC_PRECISION); }
    int position() { return findControl(dialog, IDC_PRECISION_SPIN)->position; }
};

TEST(DialogUpDown, ItsBuddyShowsThePosition) {
    SpinDialog d;
    EXPECT_EQ(d.buddyText(), "7");
    // Setting the position from the program rewrites the buddy's text without running its handler.
    // A step by the user does run it.
    EXPECT_TRUE(d.calls.empty());
}

// One step of the spin, starting from a given buddy text, with the text, position and notification
// expected after it.
struct StepCase {
    const char* name;
    std::string buddyBefore; // what the Precision box holds before the step
    int delta;
    std::string buddyAfter;
    int positionAfter;
    bool reported; // whether the Precision box's handler heard of a change
};

class DialogUpDownStep : public ::testing::TestWithParam<StepCase> {};

// A step starts from the number in the buddy, or from the spin's own position if the buddy holds
// no number. The result is kept within 2 to 8, and the buddy's handler runs only if its text
// changes.
TEST_P(DialogUpDownStep, StepsWithinTheRangeAndReportsABuddyChange) {
    const StepCase& c = GetParam();
    SpinDialog d;
    // The box already shows "7", so only other starting texts have to be typed. Typing calls the
    // recorder, and that call is cleared so that only the step is counted.
    if (c.buddyBefore != "7") {
        userEditedText(d.dialog, IDC_PRECISION, c.buddyBefore, 0);
        d.calls.clear();
    }
    userSteppedUpDown(d.dialog, IDC_PRECISION_SPIN, c.delta);
    EXPECT_EQ(d.buddyText(), c.buddyAfter);
    EXPECT_EQ(d.position(), c.positionAfter);
    if (c.reported) {
        // ASSERT stops here if the count is wrong, before the lines below index into the list.
        ASSERT_EQ(d.calls.size(), 1u);
        EXPECT_EQ(d.calls[0].controlId, IDC_PRECISION);
        EXPECT_EQ(d.calls[0].event, ControlEvent::CHANGED);
    } else {
        EXPECT_TRUE(d.calls.empty());
    }
}

// BigStepIsClamped goes from 7 to -93, which is raised to 2. FromHugeDigits shows that the start
// is limited as well: it becomes 8, and one step down gives 7. FromGarbage and FromEmpty start
// from position 7, giving 6 and 8. UpFrom8Stops leaves the text at "8", so nothing is reported.
INSTANTIATE_TEST_SUITE_P(Cases, DialogUpDownStep,
                         ::testing::Values(StepCase{"UpFrom7", "7", 1, "8", 8, true},
                                           StepCase{"DownFrom7", "7", -1, "6", 6, true},
                                           StepCase{"UpFrom8Stops", "8", 1, "8", 8, false},
                                           StepCase{"DownFrom2Stops", "2", -1, "2", 2, false},
                                           StepCase{"BigStepIsClamped", "7", -100, "2", 2, true},
                                           StepCase{"FromTypedDigits", "3", 1, "4", 4, true},
                                           StepCase{"FromTypedOutOfRange", "12", 1, "8", 8, true},
                                           StepCase{"FromHugeDigits", "99999999999999999999", -1,
                                                    "7", 7, true},
                                           StepCase{"FromEmpty", "", 1, "8", 8, true},
                                           StepCase{"FromGarbage", "x", -1, "6", 6, true}),
                         [](const ::testing::TestParamInfo<StepCase>& testParam) {
                             return std::string(testParam.param.name);
                         });

TEST(DialogUpDown, ArrowKeysInTheBuddyStepIt) {
    SpinDialog d;
    userPressedKey(d.dialog, IDC_PRECISION, DialogKey::Down);
    EXPECT_EQ(d.buddyText(), "6");
    userPressedKey(d.dialog, IDC_PRECISION, DialogKey::Up);
    userPressedKey(d.dialog, IDC_PRECISION, DialogKey::Up);
    userPressedKey(d.dialog, IDC_PRECISION, DialogKey::Up);
    EXPECT_EQ(d.buddyText(), "8");
    // Four keys but three calls: the box goes 7, 6, 7, 8, and the last Up is stopped at the limit
    // without changing the text.
    EXPECT_EQ(d.calls.size(), 3u);
}

TEST(DialogUpDown, StepsReachTheWindowAsOneWrite) {
    SpinDialog d;
    FakeScreen screen;
    FakeWindowSystem windows(screen, [](DialogRecord& dialog, FakeScreen& shown) {
        shown.writeLog.clear();
        userSteppedUpDown(dialog, IDC_PRECISION_SPIN, -1);
        EXPECT_EQ(shown.at(dialog, IDC_PRECISION).text, "6");
        EXPECT_EQ(shown.at(dialog, IDC_PRECISION_SPIN).position, 6);
        // The buddy and the spin are each written once, after the buddy's handler has returned.
        EXPECT_EQ(shown.writeLog, (std::vector<int>{IDC_PRECISION, IDC_PRECISION_SPIN}));
        userPressedButton(dialog, ID_EXIT);
    });
    runDialogModal(d.dialog);
    EXPECT_EQ(screen.writesWhileNotUpdating, 0);
}

TEST(DialogMarks, TooltipAndWarningFollowTheWriteRules) {
    RecordingDialog d;
    // Before the window exists they are only stored; the new window shows them.
    setControlTooltip(d.dialog, IDC_K0, "Not a number: K0 = 160.2 is still used");
    // The warning and the tooltip are separate marks. Setting one does not set the other, so both
    // calls are needed.
    setControlWarning(d.dialog, IDC_K0, true);
    FakeScreen screen;
    setControlHandler(d.dialog, IDC_PRESSURE, [&](DialogRecord& dialog, int, ControlEvent) {
        setControlWarning(dialog, IDC_K0, false);
        // An empty string takes the tooltip away.
        setControlTooltip(dialog, IDC_K0, "");
        setControlTooltip(dialog, IDC_VOLUME, "No volume");
        // Inside a handler nothing reaches the window until it returns.
        EXPECT_TRUE(screen.at(dialog, IDC_K0).warning);
        EXPECT_EQ(screen.at(dialog, IDC_VOLUME).tooltip, "");
    });
    FakeWindowSystem windows(screen, [](DialogRecord& dialog, FakeScreen& shown) {
        EXPECT_TRUE(shown.at(dialog, IDC_K0).warning);
        EXPECT_EQ(shown.at(dialog, IDC_K0).tooltip, "Not a number: K0 = 160.2 is still used");
        EXPECT_FALSE(shown.at(dialog, IDC_V0).warning);
        shown.writeLog.clear();
        typeInto(dialog, shown, IDC_PRESSURE, "1", 1);
        EXPECT_FALSE(shown.at(dialog, IDC_K0).warning);
        EXPECT_EQ(shown.at(dialog, IDC_K0).tooltip, "");
        EXPECT_EQ(shown.at(dialog, IDC_VOLUME).tooltip, "No volume");
        // The order is not that of the calls. IDC_K0 was changed first, and twice, yet it is
        // written once and after IDC_VOLUME.
        EXPECT_EQ(shown.writeLog, (std::vector<int>{IDC_VOLUME, IDC_K0}));
        // Outside a handler a mark is written at once, and the text stays as it was.
        setControlWarning(dialog, IDC_VRATIO, true);
        EXPECT_TRUE(shown.at(dialog, IDC_VRATIO).warning);
        EXPECT_EQ(shown.at(dialog, IDC_VRATIO).text, "");
        userPressedButton(dialog, ID_EXIT);
    });
    EXPECT_EQ(runDialogModal(d.dialog), ID_EXIT);
    EXPECT_EQ(screen.writesWhileNotUpdating, 0);
}

TEST(DialogMarks, ATextWriteKeepsTheMarks) {
    DialogRecord dialog;
    ASSERT_TRUE(loadDialog(IDD_CALCULATOR, dialog));
    setControlWarning(dialog, IDC_K0, true);
    setControlTooltip(dialog, IDC_K0, "Below the smallest allowed value: K0 = 0.001 is used");
    // New text does not clear the marks. Code that corrects a value has to take them off itself.
    setControlText(dialog, IDC_K0, "0");
    const ControlRecord& k0 = *findControl(dialog, IDC_K0);
    EXPECT_TRUE(k0.warning);
    EXPECT_EQ(k0.tooltip, "Below the smallest allowed value: K0 = 0.001 is used");
    EXPECT_EQ(k0.text, "0");
}

TEST(DialogReadOnly, AReadOnlyBoxTakesNoTypingButShowsWhatIsSet) {
    DialogRecord dialog;
    ASSERT_TRUE(loadDialog(IDD_CALCULATOR, dialog));
    ControlRecord& result = *findControl(dialog, IDC_BULK_MODULUS);
    // The style is changed in a local copy because the original belongs to the shared template.
    // The record follows a pointer to its source, so the copy has to live as long as the control
    // is used.
    ControlTemplate readOnly = *result.source;
    readOnly.style |= ES_READONLY;
    result.source = &readOnly;
    int runs = 0;
    setControlHandler(dialog, IDC_BULK_MODULUS, [&](DialogRecord&, int, ControlEvent) { ++runs; });
    // Read-only stops the user and not the program: this text is stored, while the typing that
    // follows is refused and runs no handler.
    setControlText(dialog, IDC_BULK_MODULUS, "100.000");
    userEditedText(dialog, IDC_BULK_MODULUS, "5", 1);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(result.text, "100.000");
    // A box without the style still takes typing.
    setControlHandler(dialog, IDC_PRESSURE, [&](DialogRecord&, int, ControlEvent) { ++runs; });
    userEditedText(dialog, IDC_PRESSURE, "5", 1);
    EXPECT_EQ(runs, 1);
}

TEST(DialogCommandTest, OfferedToTheWindowAndRunAsAHandler) {
    RecordingDialog d;
    int runs = 0;
    // A command has a label, a shortcut and a function whose returned text goes to the clipboard.
    // It runs under the same rules as a control handler, so its sets are held back until it
    // returns.
    setDialogCommand(d.dialog, "Copy all values", "Ctrl+Shift+C", [&](DialogRecord& dialog) {
        ++runs;
        EXPECT_GT(dialog.handlerDepth, 0);
        setControlText(dialog, IDC_CREDIT, "Copied");
        // Builds a heading line and a line of values separated by tabs. With the texts set below
        // it gives "0.0" and "10.0000" under P and V.
        return "P\tV\n" + getControlText(dialog, IDC_PRESSURE) + "\t" +
               getControlText(dialog, IDC_VOLUME);
    });
    setControlText(d.dialog, IDC_PRESSURE, "0.0");
    setControlText(d.dialog, IDC_VOLUME, "10.0000");
    FakeScreen screen;
    FakeWindowSystem windows(screen, [&](DialogRecord& dialog, FakeScreen& shown) {
        EXPECT_EQ(shown.commandLabel, "Copy all values");
        EXPECT_EQ(shown.commandShortcut, "Ctrl+Shift+C");
        testing::runDialogCommand(dialog, shown);
        EXPECT_EQ(shown.clipboard, "P\tV\n0.0\t10.0000");
        // What the command set is written when it returns.
        EXPECT_EQ(shown.at(dialog, IDC_CREDIT).text, "Copied");
        // Withdrawn, it is no longer offered and cannot run.
        setDialogCommand(dialog, "", "", {});
        EXPECT_EQ(shown.commandLabel, "");
        // Without a command the call returns an empty string. The run count checked at the end
        // stays at 1, so the old function was not called again.
        EXPECT_EQ(userRanDialogCommand(dialog), "");
        userPressedButton(dialog, ID_EXIT);
    });
    EXPECT_EQ(runDialogModal(d.dialog), ID_EXIT);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(d.calls.empty());
}

// A command follows the same rule as control values: offered from within a handler, it appears in
// the window only after that handler returns.
TEST(DialogCommandTest, SetInsideAHandlerReachesTheWindowWhenItReturns) {
    RecordingDialog d;
    FakeScreen screen;
    setControlHandler(d.dialog, IDC_PRESSURE, [&](DialogRecord& dialog, int, ControlEvent) {
        setDialogCommand(dialog, "Copy", "Ctrl+Shift+C", [](DialogRecord&) { return "x"; });
        EXPECT_EQ(screen.commandLabel, "");
    });
    FakeWindowSystem windows(screen, [](DialogRecord& dialog, FakeScreen& shown) {
        typeInto(dialog, shown, IDC_PRESSURE, "1", 1);
        EXPECT_EQ(shown.commandLabel, "Copy");
        testing::runDialogCommand(dialog, shown);
        EXPECT_EQ(shown.clipboard, "x");
        userPressedButton(dialog, ID_EXIT);
    });
    runDialogModal(d.dialog);
}

} // namespace
} // namespace isoberg
