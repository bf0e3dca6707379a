// Test helpers of the GPRS items: the library under test, block fields, a stand-in for the items before, a scripted clock.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ItemHarness.h"
#include "kav/Dialogs.h"
#include "kav/Tick.h"

namespace gprs::test {

// The library of the test target (KAV_ITEM_PATH), loaded once the way the program loads it.
inline const kav::test::LoadedItem& Item() {
  static std::unique_ptr<kav::test::LoadedItem> item = [] {
    std::string error;
    auto loaded = kav::test::LoadedItem::Load(KAV_ITEM_PATH, &error);
    EXPECT_TRUE(loaded) << error;
    return loaded;
  }();
  return *item;
}

// A field of a block, by offset.
template <class T>
T Get(const std::vector<uint8_t>& block, size_t offset) {
  T value;
  std::memcpy(&value, &block[offset], sizeof value);
  return value;
}
template <class T>
void Put(std::vector<uint8_t>& block, size_t offset, T value) {
  std::memcpy(&block[offset], &value, sizeof value);
}

// The evaluation of one step by itself, with `answer` as the tester's newest answer.
inline void EvaluateStep(SubModuleLink& link, int step, const std::string& answer, std::vector<uint8_t>& params,
                         std::vector<uint8_t>& meas) {
  link.StepNumber = step;
  link.TesterAnswers = {answer};
  link.TesterAnswerCount = 1;
  Item().Item()->EvaluateResult(&link, params.data(), meas.data());
}

// A scripted dialog host installed for the life of the object.
class ScopedDialogs {
public:
  ScopedDialogs() : old_(kav::GetDialogHost()) { kav::SetDialogHost(&host_); }
  ~ScopedDialogs() { kav::SetDialogHost(old_); }
  ScopedDialogs(const ScopedDialogs&) = delete;
  ScopedDialogs& operator=(const ScopedDialogs&) = delete;
  kav::ScriptedDialogHost* operator->() { return &host_; }

private:
  kav::ScriptedDialogHost host_;
  kav::DialogHost* old_;
};

// Function-group addresses the stand-in hands out.
constexpr int kGsm900 = 5, kGsm1800 = 7, kWcdma = 20;

// Stands in for the items before the one under test: installs the function groups (the
// harness clears them at run start) and the state an earlier item left.
class Stage : public TestItems {
public:
  explicit Stage(std::function<void(SubModuleLink&)> setUp) : setUp_(std::move(setUp)) {}
  void GetName(char* buffer, int length) override { std::strncpy(buffer, "Stage", static_cast<size_t>(length)); }
  bool ExecuteTest(void* link, void*) override {
    setUp_(*static_cast<SubModuleLink*>(link));
    return true;
  }
  bool EvaluateResult(void*, void*, void*) override { return true; }

private:
  std::function<void(SubModuleLink&)> setUp_;
};

// GSM 900, GSM 1800 and WCDMA installed, the call on `current`, a band switch recorded or not.
inline std::function<void(SubModuleLink&)> Groups(int current, bool switched = false, int saved = -1) {
  return [=](SubModuleLink& l) {
    l.SecAddressTable[SecAddrGSM900Sig] = kGsm900;
    l.SecAddressTable[SecAddrGSM1800Sig] = kGsm1800;
    l.SecAddressTable[SecAddrWCDMASig] = kWcdma;
    l.CurrentSecAddress = current;
    l.SystemSwitched = switched;
    l.SavedSecAddress = saved;
  };
}

// A tick clock that gives the scripted counts in order, then keeps the last one; every read
// by the item takes the next, so a wait is judged at exactly the counts the test names.
class ScriptedClock {
public:
  explicit ScriptedClock(std::vector<uint32_t> ticks) {
    Ticks() = std::move(ticks);
    At() = 0;
    kav::SetTickSource(&Next);
  }
  ~ScriptedClock() { kav::SetTickSource(nullptr); }
  ScriptedClock(const ScriptedClock&) = delete;
  ScriptedClock& operator=(const ScriptedClock&) = delete;
  static size_t Reads() { return At(); }

private:
  static std::vector<uint32_t>& Ticks() {
    static std::vector<uint32_t> ticks;
    return ticks;
  }
  static size_t& At() {
    static size_t at = 0;
    return at;
  }
  static uint32_t Next() {
    if (Ticks().empty()) return 0;
    return Ticks()[std::min(At()++, Ticks().size() - 1)];
  }
};

inline kav::test::Exchange Tester(const std::string& command, const std::string& answer = "") {
  return {kav::test::Channel::Tester, command, answer};
}

// The step numbers item `item` ran, in order.
inline std::vector<int> StepNumbers(const kav::test::SequenceHarness& h, int item) {
  std::vector<int> steps;
  for (const auto& s : h.Steps())
    if (s.itemIndex == item) steps.push_back(s.stepNumber);
  return steps;
}

// The texts a drawn report shows, in order, without position and colour.
inline std::vector<std::string> Texts(const std::vector<std::string>& calls) {
  std::vector<std::string> texts;
  for (const std::string& call : calls)
    if (call.rfind("text ", 0) == 0) texts.push_back(call.substr(call.find('"') + 1, call.size() - call.find('"') - 2));
  return texts;
}

}  // namespace gprs::test
