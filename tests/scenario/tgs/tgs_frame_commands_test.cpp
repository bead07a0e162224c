// The frame's side of commands 791-794, the run loop's ends, and the flag queries.
#include <functional>

#include "tests/scenario/tgs/tgs_frame_fixture.h"

namespace tgstest {
namespace SORAHANE_TEST_FILE {
namespace {

// What the fake SOB command of the tests below does when SOB code calls it.
std::function<void()>& CommandAction() {
    static std::function<void()> action;
    return action;
}
std::uint32_t RunCommandAction(std::uint32_t*) {
    if (CommandAction()) CommandAction()();
    return 0;
}

class TgsFrameCommands : public ::testing::Test {
protected:
    TgsFrameCommands() {
        TgsFrame::SetFileSourceForNewFrames(host.Files());
        host.files["SCRIPT\\TGS_INIT.DAT"] = testsupport::TgsInitFile({{"START", 4, 1}, {"EMPTY", 0, 0}});
    }
    ~TgsFrameCommands() override {
        CommandAction() = nullptr;
        TgsFrame::DestroyFrame();
        TgsFrame::SetFileSourceForNewFrames(nullptr);
    }
    void AddTob(const std::string& name, const Bytes& bytes) { host.files["SCRIPT\\" + name + ".TOB"] = bytes; }
    std::int32_t RunWithHandler(std::int32_t handlerResult) {
        TobWriter tob;
        tob.Instruction(40, TobCondition::Always(), {});
        AddTob("START", tob.Bytes());
        EXPECT_EQ(0, TgsFrame::CreateFrame(host, 0));
        TgsFrame::Current()->SetOpHandler(40, [handlerResult](TgsFrame&, std::uint32_t*) { return handlerResult; });
        return TgsFrame::RunScript(host, 0, "start");
    }

    FakeTgsHost host;
};

TEST_F(TgsFrameCommands, RunScriptReportsAMissingFrameAndAnUnlistedScript) {
    EXPECT_EQ(1, TgsFrame::RunScript(host, 0, "START"));
    ASSERT_EQ(1u, host.messages.size());
    EXPECT_EQ(std::string("TGSフレームが初期化されていません。"), host.messages[0]);
    ASSERT_EQ(0, TgsFrame::CreateFrame(host, 0));
    EXPECT_EQ(2, TgsFrame::RunScript(host, 0, "OTHER"));
    EXPECT_EQ(std::string("TGSスクリプト「OTHER」のロードに失敗。"), host.messages[1]);
    AddTob("EMPTY", TobWriter().Bytes());
    EXPECT_EQ(0, TgsFrame::RunScript(host, 0, "empty"));
    EXPECT_EQ(0u, host.symbols[0]);
    EXPECT_EQ(nullptr, TgsFrame::Current()->Modules().current) << "the screen closed and released the modules";
    EXPECT_EQ(0, TgsFrame::RunScript(host, 0, "empty")) << "so the next script starts";
}

TEST_F(TgsFrameCommands, RunResultsReachRetTgsExpAndTheCommandResult) {
    struct Case {
        std::int32_t handler;
        bool returnToTitle;
        std::int32_t command;
        std::int32_t retTgsExp;
        bool modulesLeft;  // the screen stays up
    };
    const Case cases[] = {
        {-7, false, 0, -4, false},        {0x7FFFFFFF, false, 0, 0, false}, {1, false, 0, 1, false},
        {2, false, 0, 2, false},          {3, false, 0, 3, false},          {-1, false, 1, -1, true},
        {-1, true, 0, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handler);
        host.returnToTitle = c.returnToTitle;
        EXPECT_EQ(c.command, RunWithHandler(c.handler));
        EXPECT_EQ(static_cast<std::uint32_t>(c.retTgsExp), host.symbols[0]);
        EXPECT_EQ(c.modulesLeft, TgsFrame::Current()->Modules().current != nullptr);
    }
}

TEST_F(TgsFrameCommands, ASecondFrameReplacesTheFirstAndTheLogIsWrittenOnDestruction) {
    ASSERT_EQ(0, TgsFrame::CreateFrame(host, 0));
    TgsFrame* first = TgsFrame::Current();
    AddTob("START", TobWriter().Bytes());
    ASSERT_EQ(0, first->StartScript("START"));
    first->SetReadFlag(2);
    ASSERT_EQ(0, TgsFrame::CreateFrame(host, 0));
    EXPECT_EQ(1, host.writes) << "the first frame wrote its log when it went";
    EXPECT_EQ(1u, TgsFrame::Current()->FlagSetCount("START")) << "and the second read it";
    EXPECT_EQ(1u, TgsFrameQuery(1, nullptr));
    EXPECT_EQ(4u, TgsFrameQuery(0, "start"));
    EXPECT_EQ(0u, TgsFrameQuery(2, "START"));
    EXPECT_EQ(0u, TgsFrameQuery(3, nullptr));
    TgsFrame::Current()->Modes().settingSkip = 1;
    EXPECT_EQ(1u, TgsFrameQuery(3, nullptr));
    EXPECT_EQ(0, TgsFrame::DestroyFrame());
    EXPECT_EQ(2, host.writes);
    EXPECT_EQ(nullptr, TgsFrame::Current());
    EXPECT_EQ(0u, TgsFrameQuery(0, nullptr));

    host.files["SCRIPT\\TGS_INIT.DAT"] = Bytes{9, 0, 0, 0};
    EXPECT_EQ(3, TgsFrame::CreateFrame(host, 0));
    EXPECT_EQ(nullptr, TgsFrame::Current());
}

// The frame writes its log as it goes; when that runs out of memory the frame still goes, the
// failure never leaves its destructor, and the log written before stays as it was.
TEST_F(TgsFrameCommands, ALogThatCannotBeWrittenAsTheFrameGoesKeepsTheOldOne) {
    AddTob("START", TobWriter().Bytes());
    ASSERT_EQ(0, TgsFrame::CreateFrame(host, 0));
    ASSERT_EQ(0, TgsFrame::Current()->StartScript("START"));
    TgsFrame::Current()->SetReadFlag(1);
    const auto before = host.files;
    EXPECT_EQ(0, TgsFrame::DestroyFrame());
    ASSERT_EQ(before.size() + 1, host.files.size()) << "the log";
    const auto written = host.files;
    ASSERT_EQ(0, TgsFrame::CreateFrame(host, 0));
    EXPECT_EQ(1u, TgsFrame::Current()->FlagSetCount(nullptr));
    ASSERT_EQ(0, TgsFrame::Current()->StartScript("START"));
    TgsFrame::Current()->SetReadFlag(3);
    host.writesRunOutOfMemory = true;
    EXPECT_EQ(3, TgsFrame::Current()->SaveTextLog(nullptr));
    EXPECT_EQ(0, TgsFrame::DestroyFrame());
    EXPECT_EQ(nullptr, TgsFrame::Current());
    EXPECT_EQ(written, host.files) << "the old log stays";
    host.writesRunOutOfMemory = false;
}

TEST_F(TgsFrameCommands, AStateSavedInAResidentModuleResumes) {
    TobWriter res;
    res.Text("r").Label("in").Text("R");
    AddTob("RES", res.Bytes());
    TobWriter start;
    start.Instruction(10, TobCondition::Always(), {TobOperand::String("RES")});
    start.Instruction(8, TobCondition::Always(), {TobOperand::String("in"), TobOperand::String("RES")});
    AddTob("START", start.Bytes());
    host.files["SCRIPT\\TGS_INIT.DAT"] = testsupport::TgsInitFile({{"START", 1, 1}, {"RES", 1, 1}});
    ASSERT_EQ(0, TgsFrame::CreateFrame(host, 0));
    TgsFrame& frame = *TgsFrame::Current();
    ASSERT_EQ(0, frame.StartScript("START"));
    // Run up to the jump: the start module is freed, and no call-loaded module is left.
    std::uint8_t* pc = frame.ExecuteInstruction(frame.Pc() + 1);
    pc = frame.ExecuteInstruction(pc + 1);
    ASSERT_NE(nullptr, pc);
    frame.ModuleSet().pc = pc;
    EXPECT_TRUE(frame.Modules().callLoaded.empty());
    Bytes state(frame.StateSize());
    ByteCursor writer(state.data(), state.size());
    ASSERT_EQ(0, frame.SaveState(&writer));
    frame.ReleaseModules();
    ByteCursor reader(state.data(), state.size());
    ASSERT_EQ(0, frame.LoadState(&reader));
    EXPECT_EQ(0, frame.Run()) << "no current module would answer -2";
    EXPECT_EQ("R", std::string(frame.Executor().output, frame.Executor().outputLength));
}

// SOB code the frame runs asks, in the middle of the frame's run, for 792, for 791 (which lets the
// current frame go before it makes one) or for another run (793): from a "[s" block, or from a
// system script an op runs. A frame let go stays whole while anything of its run is under way:
// the code after the command still runs, the text after it does not, and the frame is deleted
// (writing its log) when its script run returns. A new frame is not made meanwhile (-1): it would
// take the screen from under the running one. A second run of the running frame is refused with 2
// and the first goes on.
TEST_F(TgsFrameCommands, AFrameLetGoWhileItRunsGoesWhenItsRunReturns) {
    enum Ask { kDestroy, kCreate, kRun };
    const struct {
        const char* what;
        Ask ask;
        bool fromSystemScript;
        std::int32_t command;
        bool letGo;
    } rows[] = {
        {"792 from a block", kDestroy, false, 0, true},
        {"792 from a system script", kDestroy, true, 0, true},
        {"791 from a block", kCreate, false, -1, true},
        {"791 from a system script", kCreate, true, -1, true},
        {"793 from a block", kRun, false, 2, false},
    };
    std::uint32_t* const marks = host.arrays[0].data();
    const std::uint32_t markAddress = reinterpret_cast<std::uint32_t>(marks);
    // The command, then 1 into the mark; the text after the code marks 2.
    Bytes code = FakeTgsHost::Op(6, reinterpret_cast<std::uint32_t>(&RunCommandAction));
    const Bytes store = FakeTgsHost::StoreCode({{markAddress, 1}});
    code.insert(code.end(), store.begin(), store.end());
    TobCode block;
    block.code = code;
    TobCode after;
    after.code = FakeTgsHost::StoreCode({{markAddress, 2}});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TobWriter tob;
        if (row.fromSystemScript) {
            host.sobModules["SYS"] = code;
            tob.Instruction(40, TobCondition::Always(), {});
        } else {
            tob.Inline(block);
        }
        tob.Inline(after).Text("after");
        AddTob("START", tob.Bytes());
        ASSERT_EQ(0, TgsFrame::CreateFrame(host, 0));
        TgsFrame* const frame = TgsFrame::Current();
        frame->SetOpHandler(40, [](TgsFrame& f, std::uint32_t*) { return f.RunSystemScript("SYS") == 0 ? 0 : 99; });
        marks[0] = 0;
        const int writes = host.writes;
        std::int32_t command = 12345;
        bool runningAfter = false;
        int writesAfter = -1;
        TgsFrame* currentAfter = frame;
        CommandAction() = [&] {
            switch (row.ask) {
            case kDestroy: command = TgsFrame::DestroyFrame(); break;
            case kCreate: command = TgsFrame::CreateFrame(host, 0); break;
            case kRun: command = TgsFrame::RunScript(host, -1, ""); break;
            }
            currentAfter = TgsFrame::Current();
            writesAfter = host.writes;
            runningAfter = frame->Running();
        };
        host.symbols[0] = 0x5A5A5A5A;
        EXPECT_EQ(0, TgsFrame::RunScript(host, 0, "start"));
        CommandAction() = nullptr;
        EXPECT_EQ(row.command, command);
        EXPECT_EQ(0u, host.symbols[0]) << "retTgsExp: the text ended";
        EXPECT_TRUE(runningAfter);
        EXPECT_EQ(writes, writesAfter) << "not deleted under its run";
        if (row.letGo) {
            EXPECT_EQ(nullptr, currentAfter);
            EXPECT_EQ(1u, marks[0]) << "the code after the command ran, the text after it did not";
            EXPECT_EQ(nullptr, TgsFrame::Current());
            EXPECT_EQ(writes + 1, host.writes) << "deleted when its run returned";
        } else {
            EXPECT_EQ(frame, currentAfter);
            EXPECT_EQ(2u, marks[0]) << "the first run went on to its end";
            EXPECT_EQ(frame, TgsFrame::Current());
            EXPECT_FALSE(frame->Running());
            EXPECT_EQ(writes, host.writes);
            EXPECT_EQ(std::string("TGSスクリプト「」のロードに失敗。"), host.messages.back());
        }
    }
}

// SOB code the frame runs loads a state of the frame (as commands 44 and 51 do) in the middle of
// the frame's run: from a "[s" block, from an expression, or from a system script an op runs. The
// modules of the run stay while anything of it is under way: the code after the load still runs,
// the text after it does not, the op of the expression does not run, and the run ends as for a
// chosen load (retTgsExp 2). The state goes in when the script run has returned.
TEST_F(TgsFrameCommands, AStateLoadedWhileTheFrameRunsGoesInWhenItsRunReturns) {
    enum Where { kBlock, kExpression, kSystemScript };
    const struct {
        const char* what;
        Where where;
    } rows[] = {{"from a block", kBlock}, {"from an expression", kExpression}, {"from a system script", kSystemScript}};
    std::uint32_t* const marks = host.arrays[0].data();
    const std::uint32_t markAddress = reinterpret_cast<std::uint32_t>(marks);
    // The load, then 1 into the mark; the text after the code marks 2, op 40 marks 3.
    Bytes code = FakeTgsHost::Op(6, reinterpret_cast<std::uint32_t>(&RunCommandAction));
    const Bytes store = FakeTgsHost::StoreCode({{markAddress, 1}});
    code.insert(code.end(), store.begin(), store.end());
    TobCode block;
    block.code = code;
    TobCode after;
    after.code = FakeTgsHost::StoreCode({{markAddress, 2}});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TobWriter tob;
        tob.Line().Text("first");
        switch (row.where) {
        case kBlock: tob.Inline(block); break;
        case kExpression: tob.Instruction(41, TobCondition::Expression(block), {}); break;
        case kSystemScript:
            host.sobModules["SYS"] = code;
            tob.Instruction(40, TobCondition::Always(), {});
            break;
        }
        tob.Inline(after).Text("after");
        AddTob("START", tob.Bytes());
        ASSERT_EQ(0, TgsFrame::CreateFrame(host, 0));
        TgsFrame* const frame = TgsFrame::Current();
        frame->SetOpHandler(40, [](TgsFrame& f, std::uint32_t*) { return f.RunSystemScript("SYS") == 0 ? 0 : 99; });
        frame->SetOpHandler(41, [marks](TgsFrame&, std::uint32_t*) {
            marks[0] = 3;
            return 0;
        });
        marks[0] = 0;
        std::int32_t loaded = 12345;
        const TgsModule* running = nullptr;
        const TgsModule* currentAfter = nullptr;
        CommandAction() = [&] {
            running = frame->Modules().current;
            Bytes state(frame->FrameStateSize(false));
            ByteCursor writer(state.data(), state.size());
            ASSERT_EQ(0, frame->SaveFrameState(&writer, false));
            ByteCursor reader(static_cast<const void*>(state.data()), state.size());
            loaded = frame->LoadFrameState(&reader, false);
            currentAfter = frame->Modules().current;
        };
        host.symbols[0] = 0x5A5A5A5A;
        EXPECT_EQ(0, TgsFrame::RunScript(host, 0, "start"));
        CommandAction() = nullptr;
        EXPECT_EQ(0, loaded);
        ASSERT_NE(nullptr, running);
        EXPECT_EQ(running, currentAfter) << "the running module stays while the run is under way";
        EXPECT_EQ(1u, marks[0]) << "the code after the load ran, the text after it did not";
        EXPECT_EQ(2u, host.symbols[0]) << "retTgsExp: a load";
        EXPECT_FALSE(frame->LoadLanded());
        ASSERT_NE(nullptr, frame->Modules().current) << "the loaded state went in after the run";
        EXPECT_NE(running, frame->Modules().current);
        EXPECT_EQ(frame->Modules().current->Text(), frame->Modules().pc) << "at its first line";
        TgsFrame::DestroyFrame();
    }
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
}  // namespace tgstest
