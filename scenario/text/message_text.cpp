#include "scenario/text/message_text.h"

#include <new>

#include "framework/util/byte_cursor.h"

struct MessageText::Message {
    std::string name;
    std::vector<char> body{0};
};
struct MessageText::Choice {
    std::vector<std::uint8_t> entry;
};
struct MessageText::HistoryEntry {};
struct MessageText::ParsedHistory::Entries {};

MessageText::ParsedHistory::ParsedHistory() = default;
MessageText::ParsedHistory::~ParsedHistory() = default;
MessageText::ParsedHistory::ParsedHistory(ParsedHistory&&) noexcept = default;
MessageText::ParsedHistory& MessageText::ParsedHistory::operator=(ParsedHistory&&) noexcept = default;

MessageText::MessageText() = default;
MessageText::~MessageText() = default;

void* XM_METHOD MessageText::DeletingDestructor(std::uint32_t flags) {
    this->~MessageText();
    if (flags & xm::kDeleteMemory) ::operator delete(this);
    return this;
}
bool XM_METHOD MessageText::TestReadFlag(std::uint8_t, std::uint16_t) { return false; }
void XM_METHOD MessageText::SetReadFlag(std::uint8_t, std::uint16_t) {}
std::uint32_t XM_METHOD MessageText::HistorySaveSize() { return 4; }
std::int32_t XM_METHOD MessageText::SaveHistory(ByteCursor* cursor) { return cursor ? 0 : 1; }
std::int32_t XM_METHOD MessageText::LoadHistory(ByteCursor* cursor, std::int32_t) { return cursor ? 0 : 1; }
void XM_METHOD MessageText::OnRewind() {}
bool XM_METHOD MessageText::ReadInlineValue(std::uint8_t, std::uint32_t, const char**, std::uint32_t*) { return false; }
bool XM_METHOD MessageText::TestChoiceFlag(std::uint8_t, std::uint16_t) { return false; }
void XM_METHOD MessageText::SetChoiceFlag(std::uint8_t, std::uint16_t) {}

std::int32_t MessageText::SetTextBlock(const std::uint8_t*, std::uint32_t) { return kBlockMalformed; }
void MessageText::ReleaseBuffers() {}
const char* MessageText::Text() const { return nullptr; }
const char* MessageText::TextEnd() const { return nullptr; }
std::int32_t MessageText::TextSize() const { return 0; }
const char* MessageText::Cursor() const { return nullptr; }
bool MessageText::SetCursor(const char*) { return false; }
bool MessageText::Rewind() { return false; }
const char* MessageText::SpeakerName() const { return nullptr; }
std::int32_t MessageText::NameSize() const { return 0; }
std::uint32_t MessageText::CopyName(char*, std::uint32_t, std::int32_t) const { return 0; }
std::int32_t MessageText::NextToken() { return kTokenBad; }
std::int32_t MessageText::SkipToStop() { return kTokenBad; }
std::int32_t MessageText::SkipCommands(std::int32_t) { return -1; }
const char* MessageText::BlockData() const { return nullptr; }
std::uint32_t MessageText::StripControls(char*, std::uint32_t, bool) const { return 0; }
void MessageText::ScanMarkup(const char* at, const char*, MarkupItem* out) {
    *out = MarkupItem();
    out->start = out->next = at;
}
std::int32_t MessageText::SetChoiceBlock(const std::uint8_t*, std::uint32_t) { return kBlockMalformed; }
std::int32_t MessageText::AddChoice(const char*) { return 1; }
void MessageText::ClearChoices() {}
std::int32_t MessageText::SetChoiceCapacity(std::int32_t) { return 1; }
void MessageText::ResetChoiceFlags() {}
std::int32_t MessageText::ChoiceCount() const { return 0; }
const char* MessageText::GetChoice(std::int32_t) const { return nullptr; }
std::int32_t MessageText::CopyChoice(std::int32_t, char*, std::uint32_t) const { return 1; }
void MessageText::SetSelectedChoice(std::uint8_t) {}
void MessageText::SelectChoice(std::uint8_t) {}
std::uint8_t MessageText::GetSelectedChoice() const { return kNoChoice; }
bool MessageText::IsChoiceTaken(std::uint8_t) { return false; }
std::int32_t MessageText::RecordChoicesInHistory() { return 0; }
std::int32_t MessageText::SetHistorySize(std::int32_t) { return 0; }
void MessageText::ClearHistory() {}
std::int32_t MessageText::HistoryCapacity() const { return 0; }
std::int32_t MessageText::ShowHistory(std::int32_t) { return -1; }
std::int32_t MessageText::ShowOldestHistory() { return -1; }
std::int32_t MessageText::ShowNewestHistory() { return -1; }
std::int32_t MessageText::ShowPreviousHistory() { return -1; }
std::int32_t MessageText::ShowNextHistory() { return -1; }
std::int32_t MessageText::ShowHistoryAt(std::int32_t) { return -1; }
std::int32_t MessageText::MoveHistory(std::int32_t) { return -1; }
std::int32_t MessageText::ParseHistory(ByteCursor* cursor, bool, ParsedHistory*) const { return cursor ? 2 : 1; }
void MessageText::CommitHistory(ParsedHistory&&) {}
