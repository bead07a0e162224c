// The TGS instruction executor: text, conditions, operands, ops 0-11, handlers, linking, SOB code
// and damaged text.
#include <cstring>

#include "tests/scenario/tgs/tgs_frame_fixture.h"
#include "tests/support/image_buffer.h"
#include "tests/support/text_mutator.h"

namespace tgstest {
namespace {

// A '[' in front of an ordinary character is dropped and the character behind it stays. A '[' that
// is the trail byte of a Shift-JIS pair belongs to that pair, even when a blank follows, while '['
// and a blank at a character boundary open an instruction. A scan that went byte by byte would
// take the 83 '[' ' ' here for an instruction and lose the rest of the text.
TEST_F(TgsFrameTest, TextIsCopiedWholeCharactersAndBracketsAreDropped) {
    TobWriter tob;
    tob.Text("a[xb").Bytes({0x83, '[', ' ', 'c'});  // a pair whose trail byte is '[' before a blank
    // Ops 5 and 6 write to the same output as the plain text, in script order: 5 prints its number
    // in signed decimal, 6 copies its text. That is why "-12" and the two kana stand between "c"
    // and "z".
    tob.Instruction(5, TobCondition::Always(), {TobOperand::Number(-12)});
    tob.Instruction(6, TobCondition::Always(), {TobOperand::String("あい")});
    tob.Text("z");
    EXPECT_EQ(0, RunTob(tob.Bytes()));
    // The literal is compiled to Shift-JIS: あ 82 A0, い 82 A2.
    EXPECT_EQ(std::string("axb\x83[ c-12\x82\xA0\x82\xA2z"), Output());
}

// Each condition is tried on two instructions, because opcode 0 reads it the other way round: a
// recording op runs when the condition is nonzero, the jump of opcode 0 is taken when it is zero.
// With "immediate 0" op 12 is not recorded and the jump goes to "target", giving "T"; with
// "immediate 3" op 12 is recorded and the text falls through, giving "skippedT".
TEST_F(TgsFrameTest, ConditionsDecideWhetherAnInstructionRuns) {
    host.arrays[1][2] = 5;
    struct Case {
        const char* name;
        TobCondition condition;
        bool runs;  // for a recording op; opcode 0 runs on the opposite
    };
    const Case cases[] = {
        {"immediate 0", TobCondition::Immediate(0), false},
        {"immediate 3", TobCondition::Immediate(3), true},
        {"always", TobCondition::Always(), true},
        {"element holding 5", TobCondition::Element(1, 2), true},
        {"element holding 0", TobCondition::Element(1, 1), false},
        {"expression giving 1", TobCondition::Expression(SetResult(1)), true},
        {"expression giving 0", TobCondition::Expression(SetResult(0)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorded ops and the text output both outlive a RunTob call, so each half of a case
        // has to start from an empty list or an output length of 0. Without that, "after" from the
        // first module would stand in front of the second module's text.
        ops.clear();
        TobWriter recording;
        recording.Instruction(12, c.condition, {}).Text("after");
        EXPECT_EQ(0, RunTob(recording.Bytes()));
        EXPECT_EQ(c.runs ? 1u : 0u, ops.size());
        frame.Executor().outputLength = 0;
        TobWriter jump;
        jump.Instruction(0, c.condition, {TobOperand::LabelRef("target")}).Text("skipped").Label("target").Text("T");
        EXPECT_EQ(0, RunTob(jump.Bytes()));
        EXPECT_EQ(c.runs ? "skippedT" : "T", Output());
        frame.Executor().outputLength = 0;
    }
}

// Operands are evaluated only once the condition has held. The expression operand here would store
// 7 in arrays[2][0] and count as a call into SOB code, so a 0 in both places proves that its code
// never ran. The run finds the next text through the instruction's skip field alone, without
// reading the operands.
TEST_F(TgsFrameTest, AFailedConditionEvaluatesNoOperandAndSkipsByItsField) {
    TobWriter tob;
    tob.Instruction(12, TobCondition::Immediate(0), {TobOperand::Expression(StoreAndSet(2, 7))},
                    -1);
    tob.Text("kept");
    EXPECT_EQ(0, RunTob(tob.Bytes()));
    EXPECT_EQ(0u, host.arrays[2][0]);
    EXPECT_EQ(0, host.calls);
    EXPECT_EQ("kept", Output());

    frame.Executor().outputLength = 0;
    TobWriter skipping;
    // The skip counts from its own field: 4 + the operand count byte + 1 + 4 land 2 bytes on.
    skipping.Instruction(12, TobCondition::Immediate(0), {TobOperand::Number(1)}, 4 + 1 + 1 + 4 + 2);
    // The two x are the bytes the enlarged skip jumps over: 12 counted from the field covers the
    // field, the count byte and the 5-byte number operand, which makes 10, and then 2 bytes of
    // text. Output of "kept" shows that the stored distance is followed as it stands.
    skipping.Text("xxkept");
    EXPECT_EQ(0, RunTob(skipping.Bytes()));
    EXPECT_EQ("kept", Output());
}

// A handler sees two words for each operand, first a kind and then a value, so eight operands give
// 16 words and operand n lies at o[2n] and o[2n + 1]. Number(-5) becomes {0, -5}, Value(9, 4)
// becomes {4, 9}, a string {3, address}, and a null string keeps kind 3 with address 0, which
// tells it apart from an omitted operand's {0, 0}.
TEST_F(TgsFrameTest, OperandsOfEverySourceReachTheHandler) {
    host.arrays[0][3] = 44;
    TobWriter tob;
    tob.Instruction(20, TobCondition::Always(),
                    {TobOperand::Omitted(), TobOperand::Number(-5), TobOperand::Value(9, 4), TobOperand::String("ab"),
                     TobOperand::NullString(), TobOperand::Element(0, 3), TobOperand::Expression(StoreAndSet(2, 8)),
                     TobOperand::LabelRef("end")});
    tob.Label("end");
    EXPECT_EQ(0, RunTob(tob.Bytes()));
    ASSERT_EQ(1u, ops.size());
    const std::vector<std::uint32_t>& o = ops[0].operands;
    ASSERT_EQ(16u, o.size());
    EXPECT_EQ((std::vector<std::uint32_t>{0, 0, 0, static_cast<std::uint32_t>(-5), 4, 9}),
              std::vector<std::uint32_t>(o.begin(), o.begin() + 6));
    EXPECT_EQ(3u, o[6]);
    // The string is compared through the copy taken while the op ran. Its value word o[7] is an
    // address that changes from run to run, so it is left out of the comparisons.
    EXPECT_EQ(std::vector<std::string>{"ab"}, ops[0].strings);
    EXPECT_EQ(3u, o[8]);
    EXPECT_EQ(0u, o[9]);
    EXPECT_EQ(44u, o[11]);
    // The expression operand gives its result as the value word and also runs for its side effect:
    // the same 8 is found in arrays[2][0].
    EXPECT_EQ(8u, o[13]);
    EXPECT_EQ(8u, host.arrays[2][0]);
    // A label operand has the kind 0xFF, and its value is the label's offset in the module, not an
    // address.
    EXPECT_EQ(0xFFu, o[14]);
    EXPECT_EQ(tob.LabelOffset("end"), o[15]);
    EXPECT_EQ(0u, frame.Operands().top) << "the operands were given back";
}

// A nonzero handler result stops the run before the text that follows, and some results are
// translated on the way out. 0x7FFFFFFF becomes a normal end with 0, -1 and the positive 5 pass
// unchanged, while -2 and -7 both come out as -4. A result of 0 lets the run go on.
TEST_F(TgsFrameTest, HandlerResultsEndTheRun) {
    struct Case {
        std::int32_t handler;
        std::int32_t run;
    };
    for (const Case& c : {Case{-7, -4}, Case{0x7FFFFFFF, 0}, Case{5, 5}, Case{-1, -1}, Case{-2, -4}}) {
        handlerResult = c.handler;
        TobWriter tob;
        tob.Instruction(12, TobCondition::Always(), {}).Text("not reached");
        EXPECT_EQ(c.run, RunTob(tob.Bytes())) << c.handler;
    }
    handlerResult = 0;
    frame.Executor().outputLength = 0;
    // The counter starts at 3 and the handler does not touch it. The executor takes an unchanged
    // counter as the end of the chain and sets it to 0, so a handler that wants the chain to last
    // has to change the counter itself.
    frame.Executor().skipChain = 3;
    TobWriter tob;
    tob.Instruction(12, TobCondition::Always(), {});
    EXPECT_EQ(0, RunTob(tob.Bytes()));
    EXPECT_EQ(0u, frame.Executor().skipChain) << "a handler that left the counter ends the chain";
}

// Linking writes addresses into the module's own copy of the text and then sets a mark byte behind
// the code. The mark belongs to the loaded copy: running the same copy again must leave the code
// alone, while loading the module afresh brings back unlinked bytes that have to be linked before
// they can run.
TEST_F(TgsFrameTest, ExpressionsAreLinkedOnceAndAReloadedModuleRelinks) {
    TobCode code = SetResult(1);
    code.fixups[4].push_back({4, 12});  // a = the code's own address + 12
    TobWriter tob;
    tob.Instruction(12, TobCondition::Expression(code), {});
    const Bytes bytes = tob.Bytes();
    ASSERT_EQ(0, RunTob(bytes));
    std::uint8_t* const text = frame.ModuleSet().current->Text();
    // The expression's code begins 9 bytes into the text: 2 for the opening "[ ", 4 for the
    // opcode, 1 for the condition's kind and 2 more in front of the code. SetResult makes 24 bytes
    // of code, so codeStart[24] is the first byte behind it.
    std::uint8_t* const codeStart = text + 2 + 4 + 1 + 2;
    std::uint32_t first = 0;
    std::memcpy(&first, codeStart + 4, 4);
    EXPECT_EQ(reinterpret_cast<std::uint32_t>(codeStart) + 12, first);
    EXPECT_EQ(1, codeStart[24]) << "the linked mark";
    // Setting pc back to the start runs the same loaded copy again without a reload. The word at
    // offset 4 is overwritten with 1 first: a second linking would put the address back, and 1
    // still makes the condition hold, so the op is recorded a second time.
    frame.ModuleSet().pc = text;
    std::memcpy(codeStart + 4, "\x01\x00\x00\x00", 4);  // what a second linking would overwrite
    EXPECT_EQ(0, frame.Run());
    EXPECT_EQ(2u, ops.size());
    std::uint32_t second = 0;
    std::memcpy(&second, codeStart + 4, 4);
    EXPECT_EQ(1u, second) << "not linked again";
    ASSERT_EQ(0, RunTob(bytes));
    EXPECT_EQ(3u, ops.size()) << "a reloaded module links again";
}

// Each kind of damage has to be found before the recording handler is reached and has to give the
// same result as the others. The run checks what it reads at the point of use, so a bad jump
// target or skip distance counts only because the condition 0 makes the run follow it.
TEST_F(TgsFrameTest, DamagedTextEndsTheRunWithItsOwnResult) {
    // Fixup list 0 refers to variables by number, and 99 names none that the host has.
    TobCode badVariable = SetResult(1);
    badVariable.fixups[0].push_back({0, 99});
    // The patched word is 4 bytes wide. At offset 22 it would cover bytes 22 to 25 of a 24-byte
    // block, so it starts inside the code and still has to be refused.
    TobCode outside = SetResult(1);
    outside.fixups[4].push_back({22, 0});
    // The mark says that a block is already linked. A file that brings it along would have its
    // code run with raw, unpatched addresses, so a set mark is accepted only from the linker
    // itself.
    TobCode markedInFile = SetResult(1);
    markedInFile.mark = 1;
    TobCode faulting;
    faulting.code = FakeTgsHost::Op(5);
    // The length field claims 40 bytes, more than the lists fill. The padding text in its case
    // gives that length something to run over, so the block is refused because length and lists
    // disagree.
    TobCode longFixups = SetResult(1);
    longFixups.fixupLengthField = 40;
    struct Case {
        const char* name;
        std::function<void(TobWriter&)> write;
    };
    // The element case uses index 4 of array 0, one past the index 3 that the operand test reads.
    // The string case relies on the "tail" added below: it holds no 0 either, so the search for
    // the terminator reaches the end of the module. The last case calls its own label without ever
    // returning, so each round adds one return entry until the stack takes no more.
    const Case cases[] = {
        {"opcode above 129", [](TobWriter& t) { t.Instruction(130, TobCondition::Always(), {}); }},
        {"cut instruction", [](TobWriter& t) { t.Bytes({'[', ' ', 12, 0, 0}); }},
        {"jump outside", [](TobWriter& t) { t.Instruction(0, TobCondition::Immediate(0), {TobOperand::Offset(999)}); }},
        {"skip outside", [](TobWriter& t) { t.Instruction(12, TobCondition::Immediate(0), {}, 999); }},
        {"array outside", [](TobWriter& t) { t.Instruction(12, TobCondition::Element(9, 0), {}); }},
        {"element outside", [](TobWriter& t) { t.Instruction(12, TobCondition::Always(), {TobOperand::Element(0, 4)}); }},
        {"unknown condition", [](TobWriter& t) { TobCondition c; c.kind = 4; t.Instruction(12, c, {}); }},
        {"string without its 0", [](TobWriter& t) { t.Bytes({'[', ' ', 12, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0, 'a'}); }},
        {"fixup naming no variable", [&](TobWriter& t) { t.Instruction(12, TobCondition::Expression(badVariable), {}); }},
        {"fixup outside its code", [&](TobWriter& t) { t.Inline(outside); }},
        {"mark set in the file", [&](TobWriter& t) { t.Instruction(12, TobCondition::Expression(markedInFile), {}); }},
        {"fixup part longer than its lists", [&](TobWriter& t) { t.Inline(longFixups); t.Text("padding padding padding padding"); }},
        {"SOB code faulting", [&](TobWriter& t) { t.Inline(faulting); }},
        {"return stack full", [](TobWriter& t) { t.Label("loop").Instruction(7, TobCondition::Always(), {TobOperand::LabelRef("loop")}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TobWriter tob;
        c.write(tob);
        tob.Text("tail");
        EXPECT_EQ(kTgsDamagedScript, RunTob(tob.Bytes()));
        EXPECT_TRUE(ops.empty());
    }
    // Nothing is patched when one fixup is bad.
    TobCode half = SetResult(1);
    // The first fixup is good and the second is not. All lists therefore have to be checked before
    // a single word is written; patching while checking could leave the block half linked.
    half.fixups[4].push_back({4, 0});
    half.fixups[0].push_back({0, 99});
    TobWriter tob;
    tob.Inline(half);
    EXPECT_EQ(kTgsDamagedScript, RunTob(tob.Bytes()));
    std::uint32_t word = 0;
    // An inline block's code starts 6 bytes into the text, and the word at offset 4 in it is the 1
    // given to SetResult. The good fixup would have replaced it with the code's address, so
    // reading 1 shows that the block is as it was loaded.
    std::memcpy(&word, frame.ModuleSet().current->Text() + 6 + 4, 4);
    EXPECT_EQ(1u, word);
}

// The frame's own ops read their texts (the shown text of 6, the module names of 7-11) by the
// ops' one rule: a number other than 0 ends the run before the op acts, 0 is no text.
TEST_F(TgsFrameTest, BuiltInOpsRefuseANumberWhereATextIsDue) {
    // RES returns as soon as it is entered, so it can be loaded and called without changing the
    // caller's flow. Each bad run loads it with op 10 first, which gives the count of 1 below
    // something to lose if op 11 acted and something to exceed if op 7, 8 or 10 did.
    TobWriter res;
    res.Text("r").Instruction(9, TobCondition::Always(), {TobOperand::Omitted()});
    AddTob("RES", res.Bytes());
    const struct {
        std::uint32_t opcode;
        std::vector<TobOperand> bad;
        std::vector<TobOperand> none;
    } cases[] = {
        {6, {TobOperand::Number(12345)}, {TobOperand::Number(0)}},
        {7, {TobOperand::LabelRef("end"), TobOperand::Number(12345)}, {TobOperand::LabelRef("end"), TobOperand::Number(0)}},
        {8, {TobOperand::LabelRef("end"), TobOperand::Number(12345)}, {TobOperand::LabelRef("end"), TobOperand::Number(0)}},
        {9, {TobOperand::Omitted(), TobOperand::Number(12345)}, {}},
        {10, {TobOperand::Number(12345)}, {TobOperand::Number(0)}},
        {11, {TobOperand::Number(12345)}, {TobOperand::Number(0)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opcode);
        TobWriter bad;
        bad.Instruction(10, TobCondition::Always(), {TobOperand::String("RES")});
        bad.Text("a").Instruction(c.opcode, TobCondition::Always(), c.bad).Text("b").Label("end");
        // The output is not emptied between these runs, so each check looks only at what was added
        // after this length.
        std::size_t before = Output().size();
        EXPECT_EQ(kTgsDamagedScript, RunTob(bad.Bytes()));
        EXPECT_EQ("a", Output().substr(before)) << "the op did not act";
        EXPECT_EQ(1u, frame.ModuleSet().resident.size()) << "nothing loaded or unloaded";
        // Op 9 has no entry for the zero case.
        if (c.none.empty()) continue;
        TobWriter none;
        // With 0 for the module name, ops 7 and 8 stay in the running module. For op 7 the output
        // is "acbc": "a", the call to "end" prints "c", the closing op 9 returns behind the call,
        // "b" and "c" follow, and the second op 9 finds an empty stack. Op 8 jumps straight to
        // "end" and gives "ac".
        none.Text("a").Instruction(c.opcode, TobCondition::Always(), c.none).Text("b").Label("end").Text("c");
        none.Instruction(9, TobCondition::Always(), {});
        before = Output().size();
        EXPECT_NE(kTgsDamagedScript, RunTob(none.Bytes())) << "0 is no text";
        EXPECT_NE(std::string::npos, Output().substr(before).find('c')) << "the run went on";
    }
}

// Script memory an expression operand's code takes away: the fake command its code calls.
FakeTgsHost* g_droppingHost = nullptr;
// The fake command is a plain function whose address is stored in the code as a 32-bit word, so it
// cannot capture anything. The host and the region reach it through these globals, which have to
// be set before the code runs.
const void* g_droppedRegion = nullptr;
std::uint32_t DropRegion(std::uint32_t*) {
    g_droppingHost->UnregisterMemory(g_droppedRegion);
    return 0;
}

// An expression operand runs SOB code, which may free what a text operand read before it lies in:
// the texts are checked again once the last operand is read, and the op never sees one that went
// (an op's own text, 6's, as well as a handler's). Code that leaves the text alone changes nothing.
TEST_F(TgsFrameTest, ATextTheNextOperandsCodeTakesAwayEndsTheRunBeforeTheOp) {
    char text[8] = "TITLE";
    // The array element holds the buffer's address, and the operand Element(0, 0, 3) below reads
    // it with kind 3, the kind that string operands have. The text thus lies in registered script
    // memory and not in the module. The casts need a build with 32-bit pointers.
    host.arrays[0][0] = reinterpret_cast<std::uint32_t>(text);
    g_droppingHost = &host;
    g_droppedRegion = text;
    TobCode drop;
    // The code is two steps: call DropRegion, then end.
    drop.code = FakeTgsHost::Op(6, reinterpret_cast<std::uint32_t>(&DropRegion));
    const Bytes end = FakeTgsHost::Op(0);
    drop.code.insert(drop.code.end(), end.begin(), end.end());
    for (const std::uint32_t opcode : {18u, 6u}) {
        for (const bool dropped : {true, false}) {
            SCOPED_TRACE(std::to_string(opcode) + (dropped ? ": the text goes" : ": the text stays"));
            ops.clear();
            // A pass that drops the text also takes its registration away, so the region is
            // registered anew for each pass.
            host.RegisterMemory(text, sizeof text, true);
            TobWriter tob;
            tob.Text("a").Instruction(opcode, TobCondition::Always(),
                                      {TobOperand::Element(0, 0, 3), TobOperand::Expression(dropped ? drop : SetResult(0))});
            tob.Text("b");
            // For op 6 the three outcomes differ by text: "a" when the region went, "aTITLEb" when
            // it stayed. For op 18 it is "a" or "ab", since the recording handler prints nothing.
            // Op 6 is handled by the frame and never reaches the recorded list, hence the early
            // continue.
            const std::size_t before = Output().size();
            EXPECT_EQ(dropped ? kTgsDamagedScript : 0, RunTob(tob.Bytes()));
            EXPECT_EQ(dropped ? "a" : opcode == 6 ? "aTITLEb" : "ab", Output().substr(before));
            if (opcode == 6) continue;
            ASSERT_EQ(dropped ? 0u : 1u, ops.size());
            if (!dropped) EXPECT_EQ(std::vector<std::string>{"TITLE"}, ops[0].strings);
        }
    }
    // The buffer is a local of this test while the host belongs to the fixture, so the
    // registration must not outlast the function.
    host.UnregisterMemory(text);
}

// The output traces the path. The call to "entry" skips SUB's leading "s" and prints "S", the
// return brings "1", the call to offset 0 of RES prints "r", and after "2" the jump passes over
// "x". A call finds its module whatever the case of the name: "sub" and "res" reach SUB and RES.
TEST_F(TgsFrameTest, CallsJumpsAndReturnsAcrossModules) {
    TobWriter sub;
    sub.Text("s").Label("entry").Text("S");
    sub.Instruction(9, TobCondition::Always(), {TobOperand::Omitted()});
    AddTob("SUB", sub.Bytes());
    TobWriter res;
    res.Text("r").Instruction(9, TobCondition::Always(), {TobOperand::Omitted()});
    AddTob("RES", res.Bytes());
    TobWriter main;
    main.Instruction(7, TobCondition::Always(), {TobOperand::String("entry"), TobOperand::String("sub")});
    main.Text("1");
    main.Instruction(10, TobCondition::Always(), {TobOperand::String("RES")});
    main.Instruction(7, TobCondition::Always(), {TobOperand::Offset(0), TobOperand::String("res")});
    main.Text("2");
    main.Instruction(8, TobCondition::Always(), {TobOperand::LabelRef("end")});
    main.Text("x").Label("end");
    main.Instruction(9, TobCondition::Always(), {});
    EXPECT_EQ(0, RunTob(main.Bytes())) << "a return with an empty stack ends the run with 0";
    EXPECT_EQ("S1r2", Output());
    EXPECT_EQ(1u, frame.ModuleSet().resident.size());
    EXPECT_EQ(1u, frame.ModuleSet().callLoaded.size()) << "the return freed SUB";
}

// Code asks for something by setting a request and a module name and then yielding. The executor
// serves the request at the yield and afterwards lets the code go on to its end. The called module
// stores 5 in arrays[0][0], which proves that it ran before "ok" was copied.
TEST_F(TgsFrameTest, SobCodeCallsModulesAndHandlesRequests) {
    const std::uint32_t target = reinterpret_cast<std::uint32_t>(host.arrays[0].data());
    Bytes sub = FakeTgsHost::Op(1, 5, target);
    Bytes end = FakeTgsHost::Op(0);
    sub.insert(sub.end(), end.begin(), end.end());
    host.sobModules["SUB"] = sub;
    static const char kSub[] = "SUB";
    static const char kNone[] = "NONE";
    // Requests are numbers: 1 jumps to the named module, 2 calls it, 3 quits and 0 asks for
    // nothing and merely yields. The name is passed as an address, so it has to stay valid until
    // the request has been served; the static arrays above see to that.
    auto block = [](std::uint32_t request, const char* name) {
        TobCode code;
        code.code = FakeTgsHost::Op(4, request, reinterpret_cast<std::uint32_t>(name));
        for (const Bytes& op : {FakeTgsHost::Op(3), FakeTgsHost::Op(0)}) code.code.insert(code.code.end(), op.begin(), op.end());
        return code;
    };
    TobWriter call;
    call.Inline(block(2, kSub)).Text("ok");
    EXPECT_EQ(0, RunTob(call.Bytes()));
    EXPECT_EQ(5u, host.arrays[0][0]);
    EXPECT_EQ(0, host.loadedSob) << "the called module was unloaded";
    EXPECT_EQ("ok", Output());

    struct Case {
        const char* name;
        std::uint32_t request;
        const char* module;
        int framesBeforeQuit;
        const char* message;
    };
    const Case cases[] = {
        {"jump refused", 1, kSub, 100, "システムスクリプト中でJump命令は使用できません"},
        {"call fails to load", 2, kNone, 100, "Call命令でスクリプトのロードに失敗"},
        {"quit", 3, kNone, 100, nullptr},
        {"frame function quits", 0, kNone, 0, nullptr},
    };
    // All four cases end the run with -1 before the text behind the block is copied. The last one
    // sets no request; there the frame function itself quits at the first yield because no frames
    // are left. In each case the request has to be cleared and no module may stay loaded, or the
    // next run would start with leftovers.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.messages.clear();
        host.frames = 0;
        host.framesBeforeQuit = c.framesBeforeQuit;
        TobWriter tob;
        tob.Inline(block(c.request, c.module)).Text("not reached");
        frame.Executor().outputLength = 0;
        EXPECT_EQ(-1, RunTob(tob.Bytes()));
        EXPECT_EQ("", Output());
        ASSERT_EQ(c.message ? 1u : 0u, host.messages.size());
        if (c.message) {
            EXPECT_EQ(std::string(c.message), host.messages[0]);
        }
        EXPECT_EQ(0u, host.request);
        EXPECT_EQ(0, host.loadedSob);
    }
    host.framesBeforeQuit = 100;
    host.frames = 0;
    // A yielding condition runs on through the frame function as an inline block does.
    TobCode yielding = SetResult(1);
    Bytes yield = FakeTgsHost::Op(3);
    yielding.code.insert(yielding.code.begin(), yield.begin(), yield.end());
    // The yield put in front is 12 bytes long and moves the rest of the code back, so the offset
    // of the existing fixup has to move by the same 12. Left as it was, linking would patch the
    // wrong word.
    yielding.fixups[2][0].at += 12;
    TobWriter tob;
    tob.Instruction(12, TobCondition::Expression(yielding), {});
    EXPECT_EQ(0, RunTob(tob.Bytes()));
    EXPECT_EQ(1, host.frames);
    EXPECT_EQ(1u, ops.size());
}

// Jump requests, which an inline block is refused, are carried out for a system script. The first
// script is unloaded once the second has taken over, and a jump whose target cannot be loaded
// gives 2. A script that is missing itself gives a separate value, so that a caller can tell a
// game without the screen from a broken one.
TEST_F(TgsFrameTest, SystemScriptsMayJump) {
    static const char kNext[] = "NEXT";
    Bytes saveLoad = FakeTgsHost::Op(4, 1, reinterpret_cast<std::uint32_t>(kNext));
    for (const Bytes& op : {FakeTgsHost::Op(0)}) saveLoad.insert(saveLoad.end(), op.begin(), op.end());
    host.sobModules["SaveLoad"] = saveLoad;
    host.sobModules["NEXT"] = FakeTgsHost::Op(0);
    EXPECT_EQ(0, frame.RunSystemScript("SaveLoad"));
    EXPECT_EQ((std::vector<std::string>{"SaveLoad", "NEXT"}), host.loads);
    EXPECT_EQ(0, host.loadedSob);
    host.sobModules.erase("NEXT");
    EXPECT_EQ(2, frame.RunSystemScript("SaveLoad"));
    EXPECT_EQ(std::string("Jump命令でスクリプトのロードに失敗"), host.messages.back());
    EXPECT_EQ(0, host.loadedSob);
    EXPECT_EQ(TgsFrame::kSystemScriptMissing, frame.RunSystemScript("Missing")) << "told apart from a failed jump";
}

TEST_F(TgsFrameTest, EmbeddedCommandsRoundTrip) {
    const char text[] = "文字";
    // The operands are pairs of kind and value as a handler sees them: the number 42, a text, the
    // label offset 17 and a null text.
    std::uint32_t operands[] = {0, 42, 3, reinterpret_cast<std::uint32_t>(text), 0xFF, 17, 3, 0};
    ASSERT_EQ(0, frame.EncodeInstruction(33, operands, 4));
    const std::uint8_t* cursor = reinterpret_cast<const std::uint8_t*>(frame.Executor().output);
    const std::uint8_t* end = cursor + frame.Executor().outputLength;
    std::uint32_t opcode = 0;
    std::uint32_t count = 0;
    std::uint32_t decoded[12] = {};
    // The text takes 4 bytes in Shift-JIS and a closing 0, so 2 words, on top of 8 words for the
    // four operands. Decoding needs 10: 9 words are too few and 12 are enough. The refused attempt
    // must leave the cursor where it was, so that the caller can try again.
    std::uint32_t small[9] = {};
    const std::uint8_t* start = cursor;
    EXPECT_EQ(1, TgsFrame::DecodeInstruction(start, end, &opcode, small, 9, &count)) << "strings need room";
    EXPECT_EQ(cursor, start);
    ASSERT_EQ(0, TgsFrame::DecodeInstruction(cursor, end, &opcode, decoded, 12, &count));
    EXPECT_EQ(end, cursor);
    EXPECT_EQ(33u, opcode);
    ASSERT_EQ(4u, count);
    EXPECT_EQ(42u, decoded[1]);
    EXPECT_STREQ(text, reinterpret_cast<const char*>(decoded[3]));
    EXPECT_EQ(reinterpret_cast<std::uint32_t>(decoded + 8), decoded[3]) << "copied behind the operands";
    EXPECT_EQ(0xFFu, decoded[4]);
    EXPECT_EQ(17u, decoded[5]) << "a label operand stays a number";
    EXPECT_EQ(0u, decoded[7]);
    EXPECT_EQ(1, frame.EncodeInstruction(1, nullptr, 1));
}

// The output holds 4096 bytes. After 4095 of them a two-byte character does not fit and is left
// out completely, since half a pair would garble the text behind it. Copying then goes on, and the
// single byte "b" still takes the last place. An encoded instruction follows the same rule: it is
// refused with 2 and the length stays.
TEST_F(TgsFrameTest, TheOutputDropsWhatDoesNotFitWhole) {
    TobWriter tob;
    tob.Text(std::string(4095, 'a')).Bytes({0x82, 0xA0}).Text("b");
    EXPECT_EQ(0, RunTob(tob.Bytes()));
    EXPECT_EQ(4096u, frame.Executor().outputLength);
    EXPECT_EQ('b', frame.Executor().output[4095]) << "the pair was dropped whole";
    std::uint32_t number[] = {0, 1};
    EXPECT_EQ(2, frame.EncodeInstruction(40, number, 1));
    EXPECT_EQ(4096u, frame.Executor().outputLength);
}

TEST_F(TgsFrameTest, StartParametersAreUsedOnlyWhereScriptMemoryIsWritable) {
    // Parameter 0 points into an array the host has registered, parameter 1 at an address nobody
    // registered. The write to the second is ignored and reading it gives 0, where following the
    // pointer would crash.
    host.startParameters[0] = reinterpret_cast<std::uint32_t>(&host.arrays[1][0]);
    host.startParameters[1] = 0x1234;
    ASSERT_EQ(0, TgsFrame::CreateFrame(host, 0));
    TgsFrame* current = TgsFrame::Current();
    current->WriteStartParameter(0, 77);
    current->WriteStartParameter(1, 77);
    EXPECT_EQ(77u, host.arrays[1][0]);
    EXPECT_EQ(77u, current->ReadStartParameter(0));
    EXPECT_EQ(0u, current->ReadStartParameter(1));
    TgsFrame::DestroyFrame();
}

// Whatever a mutation does to the module, loading may refuse it, and a run that starts has to end
// with 0, -1 or the damaged-script result. The source module mixes text, conditions and operands
// of several kinds and an inline block with an entry in every fixup list, so that mutations hit
// many of the readers.
TEST_F(TgsFrameTest, MutatedModulesRunToAListedResult) {
    host.inert = true;
    host.framesBeforeQuit = 3;
    TobCode inline_ = SetResult(1);
    for (int list = 0; list < 5; ++list) inline_.fixups[list].push_back({0, 0});
    TobWriter tob;
    tob.Label("start").Line().Text("あ[x");
    tob.Instruction(12, TobCondition::Immediate(1), {TobOperand::Number(3), TobOperand::String("s")});
    tob.Instruction(13, TobCondition::Element(0, 1), {TobOperand::Element(1, 2), TobOperand::LabelRef("end")});
    tob.Instruction(14, TobCondition::Expression(SetResult(1)), {TobOperand::Expression(inline_)});
    tob.Inline(inline_);
    // Forward only: a mutated jump backwards would loop without a wait, as any script loop does.
    tob.Label("end").Line().Instruction(15, TobCondition::Always(), {});
    for (const Bytes& copy : testsupport::MutatedCopies(tob.Bytes(), 5301, 300)) {
        auto guarded = std::make_shared<testsupport::GuardedBytes>(copy);
        frame.ReleaseModules();
        // Each load gets its own writable copy, because linking patches the text in place and must
        // not alter the mutated bytes. The keeper shares ownership of that copy, so the memory
        // lives as long as the image holds it.
        frame.SetFileSource([guarded](const std::string&, TgsFileImage& image) {
            auto bytes = std::make_shared<Bytes>(guarded->Data(), guarded->Data() + guarded->Size());
            // The module image ends at a page that may not be read.
            auto writable = std::make_shared<testsupport::GuardedBytes>(*bytes);
            image.keeper = writable;
            image.data = const_cast<std::uint8_t*>(writable->Data());
            image.size = writable->Size();
            return true;
        });
        if (frame.StartScript("M") != 0) continue;
        const std::int32_t result = frame.Run();
        ASSERT_TRUE(result == 0 || result == -1 || result == kTgsDamagedScript) << result;
    }
}

}  // namespace
}  // namespace tgstest

namespace tgstest {
namespace {

// An operand takes two words, and the space is checked before they are written. With one word
// left, even a single number ends the run, and the handler is not called.
TEST_F(TgsFrameTest, TheOperandAreaIsNeverWrittenPastItsEnd) {
    TobWriter tob;
    tob.Instruction(12, TobCondition::Always(), {TobOperand::Number(1)});
    AddTob("M", tob.Bytes());
    ASSERT_EQ(0, frame.StartScript("M"));
    frame.Operands().top = TgsOperandArea::kWords - 1;
    EXPECT_EQ(kTgsDamagedScript, frame.Run()) << "two words do not fit in one";
    EXPECT_TRUE(ops.empty());

    // Op 5's digits go straight into the text output: its operand's two words are all it needs of
    // the area.
    TobWriter digits;
    // INT32_MIN has the longest decimal form of a 32-bit number, 11 characters, and no positive
    // counterpart in that type, so it tests both the room for the digits and the handling of the
    // sign. The operand area is left exactly the two words the operand needs.
    digits.Instruction(5, TobCondition::Always(), {TobOperand::Number(INT32_MIN)});
    AddTob("D", digits.Bytes());
    frame.ReleaseModules();
    ASSERT_EQ(0, frame.StartScript("D"));
    frame.Operands().top = TgsOperandArea::kWords - 2;
    frame.Executor().outputLength = 0;
    EXPECT_EQ(0, frame.Run());
    EXPECT_EQ("-2147483648", Output());
}

}  // namespace
}  // namespace tgstest
