// "Toggle RF Port": alternates the RF connector of the running sequence's items from one run to the next.
#include <cstddef>
#include <cstdint>
#include <string>

#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Files.h"
#include "kav/Format.h"
#include "kav/Ini.h"
#include "kav/ItemFrame.h"
#include "kav/ItemKit.h"
#include "kav/Messages.h"
#include "kav/Numbers.h"
#include "kav/Trace.h"

#include "ItemStrings.h"
#include "RfPortSwapBlocks.h"

namespace {

using rfportswap::RfPortSwapMeas;
using rfportswap::RfPortSwapParams;
using rfportswap::ScopeAll;
using rfportswap::ScopeFromHere;
using rfportswap::ScopePrevious;

// The dialog and its picture (the radio buttons take their ids from the string table).
constexpr int IDD_TOGGLE = 5000;
constexpr int IDC_PICTURE = 9002;
constexpr int IDB_TESTER = 9002;

constexpr const char* kStateFile = "ToggleRF.INI";
constexpr const char* kSection = "Connector";
constexpr const char* kKey = "Port";

const kav::Field kParamFields[] = {
    KAV_FIELD(RfPortSwapParams, ToggleScope, "Mode", ScopeFromHere),
};
const kav::Field kMeasFields[] = {
    KAV_FIELD(RfPortSwapMeas, NewConnector, "Connector", 0),
    KAV_FIELD(RfPortSwapMeas, ToggleDone, "Connector Change Executed", 0),
};

class myTestItem : public kav::FramedItem<RfPortSwapParams, RfPortSwapMeas> {
public:
  myTestItem() : FramedItem(kParamFields, kMeasFields, IDS_NAME) {}

  void ConfigureTest(void* initset) override {
    using kav::dlg::Choice;
    kav::dlg::DialogModel model(ModuleHandle, IDD_TOGGLE, IDS_CAPTION);
    model.Picture(IDC_PICTURE, IDB_TESTER);
    model.Radio(IDC_PREVIOUS, KAV_BIND(RfPortSwapParams, ToggleScope),
                {Choice{IDC_PREVIOUS, {}, ScopePrevious}, Choice{IDC_NEXT, {}, ScopeFromHere},
                 Choice{IDC_ALL, {}, ScopeAll}});
    model.OkCancel();
    kav::dlg::RunDialog(model, initset, sizeof(RfPortSwapParams));
  }

  bool ExecuteTest(void* link, void*) override {
    Use(link);
    if (Link->StepNumber == 0) Link->ItemDone = true;
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    if (Link->StepNumber != 0) return true;
    const auto* p = static_cast<const RfPortSwapParams*>(initset);
    auto* m = static_cast<RfPortSwapMeas*>(measset);

    // Without an answer the file lies in the working directory, which is the program directory.
    const auto* dir = reinterpret_cast<const char*>(kav::SendToMainWindow(kav::UM_GET_PROGRAM_DIR, 0, 0));
    const std::string path = kav::JoinPath(dir ? dir : "", kStateFile);
    kav::IniFile state(path);
    state.Load();
    const int32_t inUse = kav::ParseInt(state.GetString(kSection, kKey, "2").c_str()) - 1;
    const int32_t next = inUse == 0 ? 1 : 0;

    int32_t first = 0;
    int32_t end = Link->ItemCount;
    if (p->ToggleScope == ScopePrevious) end = Link->ItemIndex;
    else if (p->ToggleScope == ScopeFromHere) first = Link->ItemIndex;
    for (int32_t i = first; i < end; ++i)
      kav::SendToMainWindow(kav::UM_SET_ITEM_RF_PORT, static_cast<kav::WPARAM>(next), static_cast<kav::LPARAM>(i));

    m->NewConnector = next;
    // A failed write leaves the next run on the same connector; the run itself is not concerned.
    if (!kav::WritePrivateProfileString(kSection, kKey, kav::Format("%i", next + 1).c_str(), path.c_str()))
      kav::Trace("RfPortSwap: cannot write %s\n", path.c_str());
    m->ToggleDone = 1;
    return true;
  }

  // A demo run toggles the port file as well.
  bool DemoResult(void* link, void* initset, void* measset) override { return EvaluateResult(link, initset, measset); }

  bool DisplayResult(void* link, void*, void* measset, int part) override {
    Use(link);
    if (part != 0) return true;
    const auto* m = static_cast<const RfPortSwapMeas*>(measset);
    const int id = !m->ToggleDone ? IDS_NOT_TOGGLED : m->NewConnector == 0 ? IDS_TOGGLED_RF1 : IDS_TOGGLED_RF2;
    Link->ShowTestName(ModuleHandle, id, nullptr, nullptr);
    Link->Canvas.CurrentLine += 1;
    Link->ShowSingleLine();
    return true;
  }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, RfPortSwapParams, RfPortSwapMeas)
