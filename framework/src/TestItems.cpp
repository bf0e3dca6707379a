// TestItems: the base defaults every item inherits, the interface text and the framework's own identity.
#include "kav/TestItems.h"

#include <cstddef>
#include <cstring>
#include <string_view>

#include "kav/ItemKit.h"
#include "kav/Messages.h"

// Gives a test item neutral behaviour wherever it brings none of its own: sizes are 0, steps do
// nothing or report true, and the description is null. The two text getters fill a caller's buffer
// with strncpy, so a buffer that is too short gets a cut text without a terminator. The
// attenuation query asks the main window for its mode and decides from that answer alone.
// Compile-time assertions tie the shared structures to their member lists and pin the order of the
// context object's leading fields, so that a field inserted among them stops the build.
int32_t TestItems::GetMeasDataSize(void*) { return 0; }
int32_t TestItems::GetInitParamSize() { return 0; }

// A buffer of 10 or more takes the nine letters and is filled up with zeros; a length of 5 yields
// "Undef" with no terminator, so callers must not treat a short buffer as a C string.
void TestItems::GetName(char* buffer, int length) {
  if (buffer == nullptr || length <= 0) return;
  std::strncpy(buffer, "Undefined", static_cast<size_t>(length));
}

void TestItems::ConfigureTest(void*) {}
void TestItems::LoadDefaults(void*) {}
void TestItems::CommonSettings(void*, void*) {}
bool TestItems::ExecuteTest(void*, void*) { return true; }
bool TestItems::EvaluateResult(void*, void*, void*) { return true; }
bool TestItems::DemoResult(void*, void*, void*) { return true; }
bool TestItems::DisplayResult(void*, void*, void*, int) { return true; }
bool TestItems::DisplayGraphic(void*, void*, void*, int) { return true; }
// Null means that there is no description, which differs from an empty one: an item whose field is
// empty may hand out "".
const char* TestItems::GetDescription(void*) { return nullptr; }
void TestItems::LoadParameter(void*, void*) {}
void TestItems::SaveParameter(void*, void*) {}
void TestItems::LoadMeasdata(void*, void*, void*) {}
void TestItems::SaveMeasdata(void*, void*, void*) {}
TestItems::~TestItems() = default;

void TestItems::GetVerificationString(char* buffer, int length) {
  if (buffer == nullptr || length <= 0) return;
  // The text with its terminator, then strncpy: the program compares what it gets.
  char text[32] = {};
  // strcpy does not check the size, so the interface text must stay within 31 characters plus its
  // terminator.
  std::strcpy(text, kav::kInterfaceText);
  // A length above 32 is fine, as strncpy stops reading at the terminator and fills the rest of
  // the buffer with zeros. A length shorter than the text leaves no terminator.
  std::strncpy(buffer, text, static_cast<size_t>(length));
}

void TestItems::SeparateParts(kav::StringList* parts, std::string* text) {
  // Both pointers are dereferenced for the call below, so if either is null nothing is split and
  // the other argument stays as it was.
  if (parts == nullptr || text == nullptr) return;
  SubModuleLink::SeparateParts(*parts, *text);
}

// Own values count only in the tac mode, where they take precedence over the table: true gives
// false there. In the shortcut mode the table is used whatever the caller passes, and with any
// other answer it is not used.
bool TestItems::AttTakenFromTable(bool ownValues) {
  switch (static_cast<int>(kav::SendToMainWindow(kav::UM_GET_ATTENUATION_MODE))) {
    case AttModeTac:
      return !ownValues;
    case AttModeShortcut:
      return true;
    default:
      return false;
  }
}

namespace kav {

// Each shared structure's member list must account for all of it: a member left out of
// its list would go unseen by the interface tag.
#define KAV_CHECK_LISTED(Type) \
  static_assert(layout::Complete<Type>(), #Type ": a member is missing from its list in TestItems.h")
// The macro puts the type's name into the message, so a failed check says which structure has the
// incomplete list.
KAV_CHECK_LISTED(TestItems);
KAV_CHECK_LISTED(SubModuleLink);
KAV_CHECK_LISTED(ReportCanvas);
KAV_CHECK_LISTED(graphaxis);
KAV_CHECK_LISTED(ExportData);
KAV_CHECK_LISTED(TacAttenuationEntry);
KAV_CHECK_LISTED(ShortcutAttenuationEntry);
KAV_CHECK_LISTED(C2kAttenuationEntry);
KAV_CHECK_LISTED(CommonSettingsBlock);
KAV_CHECK_LISTED(ItemAttenuationRequest);
KAV_CHECK_LISTED(ViewFilterRequest);
KAV_CHECK_LISTED(ModuleDescriptor);
KAV_CHECK_LISTED(StringEntry);
KAV_CHECK_LISTED(BitmapEntry);
#undef KAV_CHECK_LISTED

// The context object's fields in the order item libraries are built with. They open the
// object, each where the one before ends; a field added since stands after the last of them.
constexpr std::string_view kDocumentedLinkFields[] = {
    "<vtable>", "LastSecAddress", "SecAddressTable", "TransferFlags", "CurrentSecAddress", "JumpTarget",
    "StepResult", "StepDelay", "TesterCommands", "TesterCommandIndex", "TesterCommandLength", "TesterAnswers",
    "TesterAnswerCount", "TesterAnswerLength", "Aux1DeviceName", "Aux1Commands", "Aux1CommandIndex",
    "Aux1CommandLength", "Aux1Answers", "Aux1AnswerCount", "Aux1AnswerLength", "Aux2DeviceName", "Aux2Commands",
    "Aux2CommandIndex", "Aux2CommandLength", "Aux2Answers", "Aux2AnswerCount", "Aux2AnswerLength",
    "AuxSerialCommands", "AuxSerialCommandIndex", "AuxSerialCommandLength", "AuxSerialAnswers",
    "AuxSerialAnswerCount", "AuxSerialAnswerLength", "ItemIndex", "StepNumber", "ItemCount", "ItemDone",
    "PassedCount", "FailedCount", "NanCount", "RandomSeeded", "Canvas", "OperatorName", "ReportComment",
    "HeaderBitmapPath", "ExportDat", "ExportWordDoc", "ExportExcelSheet", "ExportHtmlPage", "ExportXmlFile",
    "CountNanAsFailed", "TacEntry", "ShortcutEntry", "C2kEntry", "ActiveExporter", "AnswerParts", "SystemSwitched",
    "SavedSecAddress", "MsSubscriberId", "MsSerialNumber", "SequenceName", "CurrentShortcut", "AutosaveRequest",
    "TesterOptions", "ViewMode", "ViewFilter", "SequenceStartTick", "SequenceEndTick", "ParamDefaults", "ParamTags",
    "ParamValues"};
// The comparison goes by name and position, so renaming or swapping listed fields stops the build
// just as an insertion does.
static_assert(layout::OpensWith<SubModuleLink>(kDocumentedLinkFields),
              "SubModuleLink: a field stands among those item libraries are built with; add it after ParamValues");
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// No gap may open between the two: with SequenceEndTick at offset 100, ParamDefaults has to be at
// 104.
static_assert(offsetof(SubModuleLink, ParamDefaults) == offsetof(SubModuleLink, SequenceEndTick) + sizeof(uint32_t));
// Only the order is required here, so further fields may come between ParamValues and this one.
static_assert(offsetof(SubModuleLink, RunCutPosition) > offsetof(SubModuleLink, ParamValues));
#pragma GCC diagnostic pop

uint64_t FrameworkInterfaceTag() { return InterfaceTag(); }

// Callers pass this handle along with the framework's own string ids, such as IDS_NAN or
// IDS_PASSED, to have the text looked up in the right module.
ModuleHandle FrameworkModule() { return KavThisModule(); }

}  // namespace kav
