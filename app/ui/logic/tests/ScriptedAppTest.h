// The fixture of the tests that drive commands and dialogs: the application object, English, and a scripted dialog host.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kav/Dialogs.h"
#include "kav/Module.h"
#include "kav/app/KavroApp.h"

class ScriptedAppTest : public testing::Test {
protected:
  void SetUp() override {
    kav::SetLanguage(kav::LangEnglish);
    kav::SetDialogHost(&host_);
    app_ = std::make_unique<CKavroApp>();
  }
  void TearDown() override {
    kav::SetDialogHost(nullptr);
    app_.reset();
  }
  // The texts of what the host showed of one kind ("message", "dialog", "save", ...), in order.
  std::vector<std::string> Shown(const char* kind) const {
    std::vector<std::string> texts;
    for (const auto& shown : host_.Log())
      if (shown.kind == kind) texts.push_back(shown.text);
    return texts;
  }

  kav::ScriptedDialogHost host_;
  std::unique_ptr<CKavroApp> app_;
};
