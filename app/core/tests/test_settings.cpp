// Tests of Kavro.ini: defaults, read rules, cuts and normalisations, write-back, kept lines and failed writes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/Ini.h"
#include "kav/Module.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/KavroApp.h"
#include "kav/app/Password.h"

namespace {

namespace fs = std::filesystem;

// Checks how the application loads and saves its settings by writing real Kavro.ini files into a
// temporary folder, loading them and comparing fields, file text and dialog messages. DefaultTable
// gives the expected keys in file order, and the fixture holds the folder, the application object
// and a scripted dialog host that records messages. A typical test runs Write, then LoadSettings
// or Restart, then looks at the fields through C(), and where writing matters calls SaveSettings
// and then Read or another Restart. The application object finds its file through programDir, so
// that must be set before loading.
struct KeyDefault {
  std::string section;
  std::string key;
  std::string value;  // as the first save writes it when there was no file
};

// Every key the program writes, in the order of the file, with the text a first save
// writes when no file existed.
std::vector<KeyDefault> DefaultTable() {
  // Rows of one section must stay together, because the tests notice a new section by comparing a
  // row with the one before it. The position of a row matters too: the write-back test derives its
  // values from it, so "Timeout" of "Remote", row 20, becomes 120. With the ten GPIB ports and the
  // tail the table has 51 + 70 + 8 = 129 rows.
  std::vector<KeyDefault> t = {
      {"Application Settings", "Password", kav::app::DefaultPasswordForm()},
      {"Application Settings", "Options", "0"},
      {"Application Settings", "Language", "0"},
      {"Application Settings", "Sequence Default Directory", ""},
      {"Application Settings", "TAC Dependent Attentuation Database Directory", "KnownTAC"},
      {"Application Settings", "Flicker Free Mode", "1"},
      {"Application Settings", "OntheFly Update of Reports", "1"},
      {"Application Settings", "Jump To EndOfTest", "1"},
      {"Application Settings", "Text Pressed Softkey", "Analyze"},
      {"Application Settings", "Text Released Softkey", "Endtest"},
      {"Application Settings", "Softkey Option", "0"},
      {"Application Settings", "TAC Dependent Attentuation Bitmap Directory", "KnownTAC"},
      {"Remote", "Serial Port", "1"},
      {"Remote", "Baudrate", "19200"},
      {"Remote", "Databits", "8"},
      {"Remote", "Stopbits", "1"},
      {"Remote", "Parity", "0"},
      {"Remote", "Protocol", "1"},
      {"Remote", "Termination Character", "10"},
      {"Remote", "Timeout", "60"},
      {"Remote", "IEEE488 Address", "20"},
      {"Remote", "IEEE488 Active", "1"},
      {"Remote", "IEEE488 UsePolling", "1"},
      {"Remote", "Installed GPIB Card", "1"},  // the default 0 reads as 1
      {"Remote", "SICL Interface Name", "hpib"},
      {"Remote", "NI Board Index", "0"},
      {"Remote", "Yield indication", "0"},
      {"Measurement Report", "Operator", "noname"},
      {"Measurement Report", "Comment", ""},
      {"Measurement Report", "Setting", "3"},
      {"Measurement Report", "Auto Save Path", "AUTOSAVE"},
      {"Measurement Report", "Current Auto Save File", "0"},
      {"Measurement Report", "Userdefined Header Bitmap", ""},
      {"Measurement Report", "Passed Symbol Select", "1"},
      {"Measurement Report", "Failed Symbol Select", "1"},
      {"Measurement Report", "View Mode", "0"},
      {"Measurement Report", "Autosave Passed Prefix", "P_"},
      {"Measurement Report", "Autosave Failed Prefix", "F_"},
      {"Measurement Report", "MS Serial No Format", "0"},
      {"Measurement Report", "Autosave Suffix Type", "0"},
      {"Measurement Report", "View Filter", ""},
      {"Auxilary RS232 Port", "Serial Port", "1"},
      {"Auxilary RS232 Port", "Baudrate", "19200"},
      {"Auxilary RS232 Port", "Databits", "8"},
      {"Auxilary RS232 Port", "Stopbits", "1"},
      {"Auxilary RS232 Port", "Parity", "0"},
      {"Auxilary RS232 Port", "Protocol", "1"},
      {"Auxilary RS232 Port", "Termination Character", "10"},
      {"Auxilary RS232 Port", "Timeout", "60"},
      {"Auxilary RS232 Port", "Name", ""},
      {"Auxilary RS232 Port", "Enable", "0"},
  };
  // Seven rows for each of the ports 1 to 10. Port 1 starts at row 52 and port 10 at row 115, so
  // the tail begins at row 122.
  for (int port = 1; port <= 10; ++port) {
    const std::string s = kav::Format("Auxilary GPIB Port %i", port);
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"Primary Address", "1"}, {"Secondary Address", "0"}, {"EOT Mode", "1"}, {"EOS Character", "0"},
             {"Timeout", "60"}, {"Name", ""}, {"Enable", "0"}}) {
      // In the file the ports count from 1, while the record's auxGpib array counts from 0:
      // "Auxilary GPIB Port 10" is checked as auxGpib[9].
      t.push_back({s, key, value});
    }
  }
  // Kept apart from the first list because these sections follow the ten generated ports in the
  // file, and the order is compared as well as the values.
  const std::vector<KeyDefault> tail = {
      {"Barcode Reader", "Options", "0"},
      {"Barcode Reader", "Sequencestring Startpos", "0"},
      {"Barcode Reader", "Sequencestring Length", "15"},
      {"Barcode Reader", "Active INI File Section", "1"},
      {"Barcode Reader", "Dialog Title", ""},
      {"Barcode Reader", "Dialog Title 2", ""},
      {"Barcode Reader", "User Dialog Font Size", "0"},
      {"Sequence Dropdown Listbox", "Mode", "0"},
  };
  t.insert(t.end(), tail.begin(), tail.end());
  return t;
}

// The members are public because the case table of the failed writes passes the fixture to lambdas
// as SettingsTest&. Protected members could not be reached through a reference to the base class
// from there.
class SettingsTest : public testing::Test {
public:
  void SetUp() override {
    // mkdtemp overwrites the six X in place with the name it made, so this has to be a writable
    // array and not a pointer to a literal.
    char tmpl[] = "/tmp/kav_settings_XXXXXX";
    // A fatal failure here leaves SetUp at once, and the test body is then not run.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    path_ = dir_ + "/Kavro.ini";
    app_ = std::make_unique<CKavroApp>();
    // The settings file is looked for in this folder. Without this line a test would not see the
    // file it wrote at path_.
    app_->config->programDir = dir_;
    // The message and note texts depend on the language, so a test starts in English even if one
    // before it ended in German.
    kav::SetLanguage(kav::LangEnglish);
    // Messages land in the host's log from here on, where Messages() finds them, and no one has to
    // answer a dialog.
    kav::SetDialogHost(&host_);
  }
  void TearDown() override {
    // The dialog code holds a pointer to host_, which ends with this fixture, so it is taken back
    // before the object goes.
    kav::SetDialogHost(nullptr);
    app_.reset();
    // The write-protected case sets the folder to 0500. If that case stops at a failed ASSERT, its
    // own check never restores the mode, and remove_all could not delete the contents of the
    // folder.
    chmod(dir_.c_str(), 0700);
    fs::remove_all(dir_);
  }
  // Replaces the whole file, so nothing of an earlier case remains. The stream is a temporary that
  // closes at the end of the statement, which means the text is on disk before the next call reads
  // it. Binary mode keeps the CR LF pairs as given.
  void Write(const std::string& text) const { std::ofstream(path_, std::ios::binary) << text; }
  // Gives the bytes as they are, line ends included. A file that cannot be opened comes back as
  // empty text, not as an error.
  std::string Read() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // A fresh application object over the same folder, as after a restart.
  void Restart() {
    // A new object is needed because a second LoadSettings on the old one could hide a field that
    // loading fails to set. Nothing is saved here: a test that wants its changes back calls
    // SaveSettings first.
    app_ = std::make_unique<CKavroApp>();
    app_->config->programDir = dir_;
    app_->LoadSettings();
  }
  // Picks the entries of kind "message" out of the log, oldest first, so that other kinds of
  // dialog do not disturb the count.
  std::vector<kav::ScriptedDialogHost::Shown> Messages() const {
    std::vector<kav::ScriptedDialogHost::Shown> out;
    for (const auto& shown : host_.Log()) {
      if (shown.kind == "message") out.push_back(shown);
    }
    return out;
  }
  // The reference belongs to the current application object. Restart replaces that object, so a
  // reference kept from before it must not be used afterwards; call C() again.
  ConfigRecord& C() { return *app_->config; }

  std::string dir_, path_;
  kav::ScriptedDialogHost host_;
  std::unique_ptr<CKavroApp> app_;
};

// Two halves: the first loads without a file and looks at the fields, the second saves and holds
// the file against DefaultTable, for values, section order and key order.
TEST_F(SettingsTest, MissingFileGivesTheDefaultsAndTheFirstSaveWritesEveryKeyInOrder) {
  app_->LoadSettings();
  const ConfigRecord& c = C();
  // The start without a file: tester on GPIB at 20 with 60 s, standard GPIB library, no password.
  EXPECT_EQ(c.gpibActive, 1);
  EXPECT_EQ(c.testerGpib.primaryAddress, 20);
  EXPECT_EQ(c.testerGpib.timeoutSec, 60);
  EXPECT_EQ(c.gpibCard, 1);
  EXPECT_EQ(c.passwordActive, 0);
  EXPECT_STREQ(c.password, kav::app::DefaultPasswordForm());
  EXPECT_EQ(c.language, 0);
  EXPECT_STREQ(c.autosavePassedPrefix, "P_");
  EXPECT_STREQ(c.autosaveFailedPrefix, "F_");
  EXPECT_EQ(c.reportSetting, 3);
  EXPECT_EQ(c.barcodeLength, 15);
  EXPECT_EQ(c.phoneListSection, 1);
  EXPECT_EQ(c.debugLog, 0);
  EXPECT_EQ(c.demoMode, 0);
  EXPECT_EQ(app_->link->ViewMode, 0);
  EXPECT_STREQ(app_->link->ViewFilter, "");
  // The tester's records are completed with their fixed values.
  EXPECT_STREQ(c.testerSerial.deviceName, "Dorn");
  EXPECT_EQ(c.testerSerial.enabled, 1);
  EXPECT_STREQ(c.testerGpib.deviceName, "Dorn");
  EXPECT_EQ(c.testerGpib.enabled, 1);
  // The secondary address, EOT mode and EOS character have no key under "Remote" in the table, so
  // they can only come from the program and not from the file.
  EXPECT_EQ(c.testerGpib.secondaryAddress, 96);
  EXPECT_EQ(c.testerGpib.eotMode, 1);
  EXPECT_EQ(c.testerGpib.eosChar, 0);
  // Loading leaves the run data as the constructor made it.
  EXPECT_EQ(c.testerSerial.deviceHandle, 0);
  EXPECT_EQ(c.auxGpib[9].deviceHandle, -1);
  EXPECT_FALSE(fs::exists(path_)) << "loading must not create the file";

  ASSERT_TRUE(app_->SaveSettings());
  EXPECT_TRUE(Messages().empty());
  kav::IniFile ini(path_);
  ASSERT_TRUE(ini.Load());
  const std::vector<KeyDefault> table = DefaultTable();
  std::vector<std::string> sections;
  for (const KeyDefault& d : table) {
    std::string value;
    EXPECT_TRUE(ini.Get(d.section, d.key, value)) << d.section << " / " << d.key;
    EXPECT_EQ(value, d.value) << d.section << " / " << d.key;
    // Adds a section when it differs from the last one added, which turns the 129 rows into the 16
    // section names in file order.
    if (sections.empty() || sections.back() != d.section) sections.push_back(d.section);
  }
  EXPECT_EQ(ini.Sections(), sections);
  for (const std::string& section : sections) {
    // Comparing the complete key list catches what the look-ups above cannot: a key too many, a
    // key written twice or a changed order.
    std::vector<std::string> keys;
    for (const KeyDefault& d : table) {
      if (d.section == section) keys.push_back(d.key);
    }
    EXPECT_EQ(ini.Keys(section), keys) << section;
  }
  // The read-only keys are never written.
  for (const char* key : {"Debug", "Demo", "GenerateCode", "Workaround"}) {
    std::string value;
    EXPECT_FALSE(ini.Get("Remote", key, value)) << key;
  }
  EXPECT_NE(Read().find("\r\n"), std::string::npos);
}

// Gives the keys values that differ from row to row where the range allows it, so two keys swapped
// in the reader or the writer show up as a wrong field or a changed text.
TEST_F(SettingsTest, EveryKeyReachesItsFieldAndWritesBackUnchanged) {
  // A file with a value other than the default for every key, in the program's own form.
  std::vector<KeyDefault> table = DefaultTable();
  std::string text;
  std::string section;
  int n = 0;
  // The loop takes the rows by reference and replaces the defaults, while the file text grows from
  // the same rows. n is the row number counted from 1.
  for (KeyDefault& d : table) {
    ++n;
    if (d.key == "Password") {
      std::string form;
      // The stored form is needed here, not the plain word, since the file must come back byte for
      // byte at the end.
      ASSERT_TRUE(kav::app::HashPassword("secret", form));
      d.value = form;
    } else if (d.key == "Installed GPIB Card") {
      // 2 is the one value other than the default 1 that survives reading. A number such as 124
      // would be read as 1 and break the comparison.
      d.value = "2";
    } else if (d.value.empty() || d.value.find_first_not_of("0123456789") != std::string::npos) {
      // Takes the texts, including those whose default is empty. The longest result, such as
      // "t127", has four characters and so fits the shortest text field, which holds nine.
      d.value = kav::Format("t%i", n);
    } else if (d.key == "IEEE488 Active" || d.key == "IEEE488 UsePolling" || d.key == "Flicker Free Mode" ||
               d.key == "OntheFly Update of Reports" || d.key == "Jump To EndOfTest") {
      // Switches that are on by default are turned off, and those below are turned on. They are
      // read as 0 or 1, so a number like 106 would not come back as written.
      d.value = "0";
    } else if (d.key == "Enable" || d.key == "Yield indication") {
      d.value = "1";
    } else if (d.key == "IEEE488 Address" || d.key == "Primary Address") {
      d.value = kav::Format("%i", 1 + n % 30);  // a bus has the primary addresses 0 to 30
    } else if (d.key == "Secondary Address") {
      d.value = kav::Format("%i", 96 + n % 31);  // and the secondary ones 96 to 126
    } else {
      // Gives 102 for row 2 and up to 229 for row 129. The time-out of "Remote" lands exactly on
      // its upper limit of 120, so a new row before it would push the value to 121, which is read
      // as 120 and no longer matches the text.
      d.value = kav::Format("%i", 100 + n);
    }
    // An empty line goes between two sections but not before the first or after the last. The
    // final comparison covers these blank lines too.
    if (d.section != section) {
      if (!section.empty()) text += "\r\n";
      section = d.section;
      text += "[" + section + "]\r\n";
    }
    text += d.key + "=" + d.value + "\r\n";
  }
  Write(text);
  app_->LoadSettings();

  const ConfigRecord& c = C();
  EXPECT_EQ(c.passwordActive, 1);
  EXPECT_EQ(c.gpibCard, 2);
  EXPECT_EQ(c.gpibActive, 0);
  EXPECT_EQ(c.jumpToEndOfTest, 0);
  EXPECT_EQ(c.auxSerial.enabled, 1);
  EXPECT_EQ(c.auxGpib[9].enabled, 1);
  // "Text Pressed Softkey" is row 9, hence "t9". The numbers below follow the same rule: "View
  // Mode" is row 36 and gives 136, "View Filter" is row 41 and gives "t41".
  EXPECT_STREQ(c.softkeyPressedText, "t9");
  // "Timeout" of "Remote" serves both tester records; "IEEE488 Address" is the GPIB address.
  EXPECT_EQ(c.testerSerial.timeoutSec, 120);
  EXPECT_EQ(c.testerGpib.timeoutSec, 120);
  // Row 21 gives 1 + 21 = 22. For the first auxiliary port, row 52 gives 1 + 22 = 23 and row 53
  // gives 96 + 22 = 118.
  EXPECT_EQ(c.testerGpib.primaryAddress, 1 + 21 % 30);
  EXPECT_EQ(c.auxGpib[0].primaryAddress, 1 + 52 % 30);
  EXPECT_EQ(c.auxGpib[0].secondaryAddress, 96 + 53 % 31);
  EXPECT_EQ(app_->link->ViewMode, 136);
  EXPECT_STREQ(app_->link->ViewFilter, "t41");
  EXPECT_EQ(c.dropdownMode, 100 + static_cast<int>(table.size()));

  ASSERT_TRUE(app_->SaveSettings());
  // Compares the complete text, so a reordered key, a changed line end or an added line fails here
  // even when the fields are right.
  EXPECT_EQ(Read(), text);
}

// Stores values longer than their fields and expects the front part that fits, with one place of
// the field left for the closing zero: 45 characters in "View Filter" come back as 39.
TEST_F(SettingsTest, ValuesAreCutToTheReadBufferAndTheirFields) {
  struct Case {
    const char* section;
    const char* key;
    std::string stored;
    // Takes the application object and not just the record, because "View Filter" lives in link
    // while the other texts live in config.
    std::function<std::string(const CKavroApp&)> field;
    std::string expected;
  };
  // These are 62 different characters, so a text that starts at the wrong place or loses a
  // character inside is noticed, not just one of the wrong length.
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  const std::string long300 = letters + letters + letters + letters + letters;  // 310 characters
  // Operator and comment end at 254 characters, paths at 259. The paths of 255, 257 and 258
  // characters lie between the two limits: they must come back whole and would be shortened if
  // they were read like the other texts.
  const std::vector<Case> cases = {
      {"Measurement Report", "View Filter", letters.substr(0, 45), [](const CKavroApp& a) { return std::string(a.link->ViewFilter); },
       letters.substr(0, 39)},
      {"Application Settings", "Text Pressed Softkey", "Fifteen-Letter!", [](const CKavroApp& a) { return std::string(a.config->softkeyPressedText); },
       "Fifteen-Let"},
      {"Application Settings", "Text Released Softkey", "Fifteen-Letter!", [](const CKavroApp& a) { return std::string(a.config->softkeyReleasedText); },
       "Fifteen-Let"},
      {"Measurement Report", "Operator", long300, [](const CKavroApp& a) { return std::string(a.config->operatorName); },
       long300.substr(0, 254)},
      {"Measurement Report", "Comment", long300, [](const CKavroApp& a) { return std::string(a.config->comment); },
       long300.substr(0, 254)},
      // Paths are read whole up to their field's 259 characters, past the read buffer of the texts.
      {"Measurement Report", "Auto Save Path", long300, [](const CKavroApp& a) { return std::string(a.config->autoSavePath); },
       long300.substr(0, 259)},
      {"Measurement Report", "Auto Save Path", long300.substr(0, 257), [](const CKavroApp& a) { return std::string(a.config->autoSavePath); },
       long300.substr(0, 257)},
      {"Measurement Report", "Userdefined Header Bitmap", long300.substr(0, 255), [](const CKavroApp& a) { return std::string(a.config->headerBitmap); },
       long300.substr(0, 255)},
      {"Application Settings", "Sequence Default Directory", long300, [](const CKavroApp& a) { return std::string(a.config->sequenceDir); },
       long300.substr(0, 259)},
      {"Application Settings", "TAC Dependent Attentuation Database Directory", long300.substr(0, 259), [](const CKavroApp& a) { return std::string(a.config->tacDatabaseDir); },
       long300.substr(0, 259)},
      {"Application Settings", "TAC Dependent Attentuation Bitmap Directory", long300.substr(0, 258), [](const CKavroApp& a) { return std::string(a.config->tacBitmapDir); },
       long300.substr(0, 258)},
      {"Remote", "SICL Interface Name", "gpib-interface", [](const CKavroApp& a) { return std::string(a.config->siclInterface); },
       "gpib-inte"},
      {"Auxilary RS232 Port", "Name", long300, [](const CKavroApp& a) { return std::string(a.config->auxSerial.deviceName); },
       long300.substr(0, 39)},
      {"Auxilary GPIB Port 10", "Name", long300, [](const CKavroApp& a) { return std::string(a.config->auxGpib[9].deviceName); },
       long300.substr(0, 39)},
      {"Barcode Reader", "Dialog Title 2", long300, [](const CKavroApp& a) { return std::string(a.config->dialogTitle2); },
       long300.substr(0, 79)},
      {"Measurement Report", "Autosave Failed Prefix", "FAILED-DEVICE_", [](const CKavroApp& a) { return std::string(a.config->autosaveFailedPrefix); },
       "FAILED-DEVI"},
  };
  for (const Case& k : cases) {
    // The file has this one key. The others are missing and take their defaults, so a case cannot
    // influence another.
    Write(std::string("[") + k.section + "]\r\n" + k.key + "=" + k.stored + "\r\n");
    Restart();
    EXPECT_EQ(k.field(*app_), k.expected) << k.section << " / " << k.key;
    // What was read survives the save at exit and the next start.
    ASSERT_TRUE(app_->SaveSettings());
    // The shortened text is now what the file holds. Reading it again must not shorten it further,
    // as 39 characters still fit a field that takes 39.
    Restart();
    EXPECT_EQ(k.field(*app_), k.expected) << k.section << " / " << k.key << " after a restart";
  }
}

// Digits are read after leading blanks up to the first other character, so "  12abc" gives 12, and
// text without digits gives 0. After that the number is brought into the range of its field.
TEST_F(SettingsTest, NumbersAreReadAsTheProfileFunctionsReadThemAndNormalised) {
  struct Case {
    const char* section;
    const char* key;
    const char* stored;
    // The result is a long so that one table can hold unsigned 16-bit values such as 65535 next to
    // the negative INT32_MIN.
    std::function<long(const ConfigRecord&)> field;
    long expected;
  };
  // Many stored numbers are chosen so that plain truncation would give a believable wrong value.
  // 65537 would become 1 in 16 bits, 65558 would become the valid address 22, and 4294967296 would
  // become 0 in 32 bits, which would turn "Flicker Free Mode" off. The expected values are the
  // bounds, or 1 for the switch.
  const std::vector<Case> cases = {
      {"Remote", "Installed GPIB Card", "0", [](const ConfigRecord& c) { return c.gpibCard; }, 1},
      {"Remote", "Installed GPIB Card", "1", [](const ConfigRecord& c) { return c.gpibCard; }, 1},
      {"Remote", "Installed GPIB Card", "2", [](const ConfigRecord& c) { return c.gpibCard; }, 2},
      {"Remote", "Installed GPIB Card", "3", [](const ConfigRecord& c) { return c.gpibCard; }, 1},
      {"Remote", "Installed GPIB Card", "-2", [](const ConfigRecord& c) { return c.gpibCard; }, 1},
      {"Application Settings", "Options", "abc", [](const ConfigRecord& c) { return long{c.options}; }, 0},
      {"Application Settings", "Options", "  12abc", [](const ConfigRecord& c) { return long{c.options}; }, 12},
      {"Application Settings", "Options", "", [](const ConfigRecord& c) { return long{c.options}; }, 0},
      {"Application Settings", "Language", "-1", [](const ConfigRecord& c) { return c.language; }, -1},
      {"Remote", "Debug", "5", [](const ConfigRecord& c) { return c.debugLog; }, 1},
      {"Remote", "Demo", "1", [](const ConfigRecord& c) { return c.demoMode; }, 1},
      // Codes the consumers map by their own rules are stored as read.
      {"Remote", "Stopbits", "20", [](const ConfigRecord& c) { return c.testerSerial.stopBits; }, 20},
      {"Remote", "Termination Character", "65533", [](const ConfigRecord& c) { return c.testerSerial.termination; }, 65533},
      {"Auxilary RS232 Port", "Termination Character", "65535", [](const ConfigRecord& c) { return c.auxSerial.termination; }, 65535},
      {"Auxilary RS232 Port", "Baudrate", "115200", [](const ConfigRecord& c) { return c.auxSerial.baudRate; }, 115200},
      {"Barcode Reader", "Options", "65535", [](const ConfigRecord& c) { return c.barcodeOptions; }, 65535},
      // A number beyond its field takes the nearer bound, never a wrapped value.
      {"Barcode Reader", "Options", "65537", [](const ConfigRecord& c) { return c.barcodeOptions; }, 65535},
      {"Barcode Reader", "Sequencestring Length", "-1", [](const ConfigRecord& c) { return c.barcodeLength; }, 0},
      {"Barcode Reader", "User Dialog Font Size", "70000", [](const ConfigRecord& c) { return c.dialogFontSize; }, 65535},
      {"Sequence Dropdown Listbox", "Mode", "65536", [](const ConfigRecord& c) { return c.dropdownMode; }, 65535},
      {"Application Settings", "Options", "4294967296", [](const ConfigRecord& c) { return long{c.options}; }, INT32_MAX},
      {"Application Settings", "Language", "-99999999999999999999", [](const ConfigRecord& c) { return c.language; }, INT32_MIN},
      {"Application Settings", "Flicker Free Mode", "4294967296", [](const ConfigRecord& c) { return c.flickerFree; }, 1},
      {"Measurement Report", "Setting", "2147483648", [](const ConfigRecord& c) { return long{c.reportSetting}; }, INT32_MAX},
      {"Remote", "Baudrate", "-4294967296", [](const ConfigRecord& c) { return c.testerSerial.baudRate; }, INT32_MIN},
      {"Remote", "Serial Port", "65537", [](const ConfigRecord& c) { return c.testerSerial.comPort; }, 65535},
      {"Auxilary GPIB Port 10", "EOS Character", "-10", [](const ConfigRecord& c) { return c.auxGpib[9].eosChar; }, 0},
      // A time-out is at least 1 s; text reads as 0 and so becomes 1 s as well.
      {"Remote", "Timeout", "-5", [](const ConfigRecord& c) { return c.testerSerial.timeoutSec; }, 1},
      {"Remote", "Timeout", "-5", [](const ConfigRecord& c) { return c.testerGpib.timeoutSec; }, 1},
      {"Remote", "Timeout", "0", [](const ConfigRecord& c) { return c.testerGpib.timeoutSec; }, 1},
      {"Remote", "Timeout", "1", [](const ConfigRecord& c) { return c.testerGpib.timeoutSec; }, 1},
      {"Remote", "Timeout", "abc", [](const ConfigRecord& c) { return c.testerGpib.timeoutSec; }, 1},
      // The tester's time-out within its dialog's 1 to 120 s.
      {"Remote", "Timeout", "120", [](const ConfigRecord& c) { return c.testerGpib.timeoutSec; }, 120},
      {"Remote", "Timeout", "121", [](const ConfigRecord& c) { return c.testerGpib.timeoutSec; }, 120},
      {"Remote", "Timeout", "65531", [](const ConfigRecord& c) { return c.testerSerial.timeoutSec; }, 120},
      {"Remote", "Timeout", "65536", [](const ConfigRecord& c) { return c.testerGpib.timeoutSec; }, 120},
      {"Auxilary RS232 Port", "Timeout", "65535", [](const ConfigRecord& c) { return c.auxSerial.timeoutSec; }, 65535},
      {"Auxilary RS232 Port", "Timeout", "-1", [](const ConfigRecord& c) { return c.auxSerial.timeoutSec; }, 1},
      {"Auxilary GPIB Port 1", "Timeout", "65601", [](const ConfigRecord& c) { return c.auxGpib[0].timeoutSec; }, 65535},
      {"Auxilary GPIB Port 2", "Timeout", "0", [](const ConfigRecord& c) { return c.auxGpib[1].timeoutSec; }, 1},
      // A bus has the primary addresses 0 to 30 and the secondary ones up to 126.
      {"Remote", "IEEE488 Address", "99999999999999999999", [](const ConfigRecord& c) { return c.testerGpib.primaryAddress; }, 30},
      {"Remote", "IEEE488 Address", "30", [](const ConfigRecord& c) { return c.testerGpib.primaryAddress; }, 30},
      {"Remote", "IEEE488 Address", "31", [](const ConfigRecord& c) { return c.testerGpib.primaryAddress; }, 30},
      {"Remote", "IEEE488 Address", "-1", [](const ConfigRecord& c) { return c.testerGpib.primaryAddress; }, 0},
      {"Auxilary GPIB Port 3", "Primary Address", "65558", [](const ConfigRecord& c) { return c.auxGpib[2].primaryAddress; }, 30},
      {"Auxilary GPIB Port 3", "Secondary Address", "126", [](const ConfigRecord& c) { return c.auxGpib[2].secondaryAddress; }, 126},
      {"Auxilary GPIB Port 3", "Secondary Address", "127", [](const ConfigRecord& c) { return c.auxGpib[2].secondaryAddress; }, 126},
      // The running number of the autosave names never wraps and never turns negative.
      {"Measurement Report", "Current Auto Save File", "99999999999999", [](const ConfigRecord& c) { return long{c.autoSaveCounter}; }, INT32_MAX},
      {"Measurement Report", "Current Auto Save File", "2147483647", [](const ConfigRecord& c) { return long{c.autoSaveCounter}; }, INT32_MAX},
      {"Measurement Report", "Current Auto Save File", "-3", [](const ConfigRecord& c) { return long{c.autoSaveCounter}; }, 0},
  };
  for (const Case& k : cases) {
    // Nothing is saved in this loop: it checks reading alone. What goes back into the file after
    // such a number is the subject of a later test.
    Write(std::string("[") + k.section + "]\r\n" + k.key + "=" + k.stored + "\r\n");
    Restart();
    EXPECT_EQ(k.field(C()), k.expected) << k.section << " / " << k.key << " = " << k.stored;
  }
}

// A time-out outside what the port's dialog takes is read as the nearer bound and said once,
// naming the value, the port and what is used now; a value in range says nothing.
TEST_F(SettingsTest, TimeOutsOutsideTheirDialogsRangeAreSaid) {
  // Three values lie outside their range and one, 65535 at port 5, is exactly on the limit and
  // must not be mentioned. "Remote" feeds two tester records but still gives a single note.
  Write("[Remote]\r\nTimeout=65531\r\n[Auxilary RS232 Port]\r\nTimeout=0\r\n"
        "[Auxilary GPIB Port 4]\r\nTimeout=70000\r\n[Auxilary GPIB Port 5]\r\nTimeout=65535\r\n");
  Restart();
  EXPECT_EQ(C().testerGpib.timeoutSec, 120);
  EXPECT_EQ(C().auxSerial.timeoutSec, 1);
  EXPECT_EQ(C().auxGpib[3].timeoutSec, 65535);
  EXPECT_EQ(C().auxGpib[4].timeoutSec, 65535);
  // Compares the whole text, so the order of the notes, the single blank between them and the
  // absence of port 5 are checked together.
  EXPECT_EQ(app_->SettingsNotesText(),
            "Time-out 120 s used: [Remote] \"Timeout\"=65531 of Kavro.ini is outside 1 to 120 s. "
            "Time-out 1 s used: [Auxilary RS232 Port] \"Timeout\"=0 of Kavro.ini is outside 1 to 65535 s. "
            "Time-out 65535 s used: [Auxilary GPIB Port 4] \"Timeout\"=70000 of Kavro.ini is outside 1 to 65535 s.");
  // The language changes after loading, and the same notes come out in German. The text is
  // therefore made when it is asked for, not when the file is read.
  kav::SetLanguage(kav::LangGerman);
  const std::string german = app_->SettingsNotesText();
  kav::SetLanguage(kav::LangEnglish);
  // The literal is split after \xDF because a hex escape takes as many hex digits as follow, and
  // the "e" of "erhalb" would be read as one. Searching backwards from position 0 can match just
  // at the start, so this tests the beginning of the text.
  EXPECT_EQ(german.rfind("Zeitlimit 120 s gilt: [Remote] \"Timeout\"=65531 in Kavro.ini liegt au\xDF" "erhalb von 1 bis 120 s.", 0), 0u)
      << german;
  // Once written back, the next start has nothing to say.
  ASSERT_TRUE(app_->SaveSettings());
  Restart();
  EXPECT_TRUE(app_->settingsNotes.empty());
  // 120 is the upper limit itself and counts as in range.
  Write("[Remote]\r\nTimeout=120\r\n");
  Restart();
  EXPECT_EQ(app_->SettingsNotesText(), "");
}

// What was read in range is what exit writes back: a damaged number never returns wrapped.
TEST_F(SettingsTest, NumbersOutOfRangeAreWrittenBackAtTheirBound) {
  // Three numbers outside their range in two sections: one below, two far above what 32 bits hold.
  Write("[Remote]\r\nTimeout=-5\r\nIEEE488 Address=99999999999999999999\r\n"
        "[Measurement Report]\r\nCurrent Auto Save File=99999999999999\r\n");
  Restart();
  ASSERT_TRUE(app_->SaveSettings());
  const std::string file = Read();
  for (const char* line : {"[Remote]\r\n", "Timeout=1\r\n", "IEEE488 Address=30\r\n",
                           "Current Auto Save File=2147483647\r\n"})
    EXPECT_NE(file.find(line), std::string::npos) << line;
  // 65531 is -5 taken as an unsigned 16-bit number, 65536 - 5. 276447231 is what remains of
  // 99999999999999 in 32 bits. Either one in the file would mean the number was wrapped before it
  // was limited.
  EXPECT_EQ(file.find("65531"), std::string::npos);
  EXPECT_EQ(file.find("276447231"), std::string::npos);
}

// A 0 is written as it stands but is read as 1, so the next start has a usable card type again.
// "IEEE488 Active" is kept separately and stays 0.
TEST_F(SettingsTest, InstalledGpibCardZeroWrittenAfterAFailedBindingReadsAsOne) {
  app_->LoadSettings();
  C().gpibCard = 0;  // no GPIB library could be bound
  C().gpibActive = 0;
  ASSERT_TRUE(app_->SaveSettings());
  EXPECT_NE(Read().find("Installed GPIB Card=0\r\n"), std::string::npos);
  Restart();
  EXPECT_EQ(C().gpibCard, 1);
  EXPECT_EQ(C().gpibActive, 0);
}

TEST_F(SettingsTest, SectionsAndKeysAreFoundWhateverTheirCaseAndKeepTheirSpelling) {
  // Section and key names are spelled in another case than the program uses, and just one key is
  // given in each of the three sections.
  Write("[application settings]\r\nOPTIONS=4\r\n[REMOTE]\r\nieee488 address=7\r\n[measurement report]\r\nview mode=8\r\n");
  app_->LoadSettings();
  EXPECT_EQ(C().options, 4);
  EXPECT_EQ(C().testerGpib.primaryAddress, 7);
  EXPECT_EQ(app_->link->ViewMode, 8);

  C().options = 5;
  ASSERT_TRUE(app_->SaveSettings());
  const std::string text = Read();
  // The changed value goes into the existing line, which keeps its place at the top and its
  // spelling. If names were compared by case, the save would add a second "Options" further down.
  EXPECT_EQ(text.rfind("[application settings]\r\nOPTIONS=5\r\n", 0), 0u) << text;
  EXPECT_NE(text.find("ieee488 address=7\r\n"), std::string::npos);
  kav::IniFile ini(path_);
  ini.Load();
  // The three sections of the old file are reused and 13 are added, which makes 16.
  EXPECT_EQ(ini.Sections().size(), 16u);  // no second "Remote" or the like
  EXPECT_EQ(text.find("[Application Settings]"), std::string::npos);
  const std::vector<std::string> keys = ini.Keys("Application Settings");
  // The eleven missing keys are added after the existing one, so "Password", first in the
  // program's own order, comes second here. The ASSERT also protects the two index accesses below.
  ASSERT_EQ(keys.size(), 12u);
  EXPECT_EQ(keys[0], "OPTIONS");
  EXPECT_EQ(keys[1], "Password");
}

// The values in this file are in range, so saving writes the same text back and the old lines can
// be searched for unchanged. A time-out of 0, for example, would be rewritten as 1 and look like a
// lost line.
TEST_F(SettingsTest, UnknownLinesAndTheirOrderStay) {
  const std::string before =
      "; written by hand\r\n"
      "[Custom]\r\n"
      "Something=else\r\n"
      "\r\n"
      "[Remote]\r\n"
      "# the tester\r\n"
      "Debug=1\r\n"
      "Extra Key=keep me\r\n"
      "GenerateCode=1\r\n"
      "Workaround=1\r\n"
      "Timeout=30\r\n"
      "not a key line\r\n"
      "Demo=1\r\n"
      "\r\n"
      "[Application Settings]\r\n"
      "Options=64\r\n";
  Write(before);
  app_->LoadSettings();
  EXPECT_EQ(C().debugLog, 1);
  EXPECT_EQ(C().demoMode, 1);
  // "Demo" is read but not written, so the line in the file keeps its 1 and the next start is in
  // demo mode again.
  C().demoMode = 0;  // switched off in the program: lasts until exit only
  ASSERT_TRUE(app_->SaveSettings());

  const std::string after = Read();
  // Every line of the old file is still there, in its old order.
  std::vector<std::string> lines;
  std::istringstream in(before);
  // getline removes the line feed but leaves the carriage return, so adding "\n" restores the
  // original line end.
  for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
  // The search for a line starts behind the one found before it. New keys may stand in between,
  // but an old line that moved ahead of its predecessor is not found.
  size_t at = 0;
  for (const std::string& line : lines) {
    const size_t found = after.find(line, at);
    ASSERT_NE(found, std::string::npos) << "lost or moved: " << line;
    at = found + line.size();
  }
  // "Debug" and "Demo" set by hand survive any number of starts.
  Restart();
  EXPECT_EQ(C().debugLog, 1);
  EXPECT_EQ(C().demoMode, 1);
  EXPECT_EQ(C().testerSerial.timeoutSec, 30);
  EXPECT_EQ(C().options, 64);
}

// Texts with line breaks would otherwise be read as extra lines at the next start, and a name
// typed by the user could switch on "Demo" or touch the password.
TEST_F(SettingsTest, LineBreaksInWrittenTextsCannotAddLines) {
  app_->LoadSettings();
  // Both the CR and the LF turn into a blank, so each CR LF pair leaves two: the name comes back
  // as "Bob  [Remote]  Demo=1". A lone CR or LF leaves one, as in the comment below.
  kav::CopyText(C().operatorName, sizeof C().operatorName, "Bob\r\n[Remote]\r\nDemo=1");
  kav::CopyText(C().comment, sizeof C().comment, "first\nsecond\rthird");
  kav::CopyText(C().dialogTitle, sizeof C().dialogTitle, "Scan\r\nPassword=");
  kav::CopyText(app_->link->ViewFilter, sizeof app_->link->ViewFilter, "GSM\nDebug=1");
  ASSERT_TRUE(app_->SaveSettings());

  const std::string text = Read();
  // The words themselves may stay inside the operator's text. What must not occur is "Demo=1" at
  // the start of a line.
  EXPECT_EQ(text.find("\r\nDemo=1"), std::string::npos);
  EXPECT_EQ(text.find("\nDebug=1"), std::string::npos);
  EXPECT_EQ(text.find("\r\nPassword=\r\n"), std::string::npos);
  Restart();
  EXPECT_STREQ(C().operatorName, "Bob  [Remote]  Demo=1");
  EXPECT_STREQ(C().comment, "first second third");
  EXPECT_STREQ(C().dialogTitle, "Scan  Password=");
  EXPECT_STREQ(app_->link->ViewFilter, "GSM Debug=1");
  // The defaults of these three settings are 0, so a 1 here would show that part of a text was
  // taken as a key.
  EXPECT_EQ(C().demoMode, 0);
  EXPECT_EQ(C().debugLog, 0);
  EXPECT_EQ(C().passwordActive, 0);
}

// Checks that a save that cannot be done returns false, shows exactly one message and leaves what
// was on disk as it was.
TEST_F(SettingsTest, AFailedWriteKeepsTheOldFileAndSaysSo) {
  struct Case {
    const char* what;
    std::function<bool(SettingsTest&)> prepare;  // false: not possible here (skipped)
    std::function<void(SettingsTest&)> check;
  };
  // The comment line at the end would be lost if the file were rebuilt from the settings alone, so
  // comparing with this text shows that the file was not touched.
  const std::string old = "[Application Settings]\r\nOptions=1\r\n; keep\r\n";
  const std::vector<Case> cases = {
      {"Kavro.ini is a folder",
       [](SettingsTest& t) { return fs::create_directory(t.path_); },
       [](SettingsTest& t) { EXPECT_TRUE(fs::is_directory(t.path_)); }},
      {"the program folder is missing",
       [](SettingsTest& t) {
         // Loading has already run with the good folder, so just the save meets the missing one.
         // It must report this and not create the folder.
         t.app_->config->programDir = t.dir_ + "/missing";
         return true;
       },
       [](SettingsTest& t) { EXPECT_FALSE(fs::exists(t.dir_ + "/missing")); }},
      {"the program folder is write-protected",
       [old](SettingsTest& t) {
         if (geteuid() == 0) return false;  // root ignores file permissions
         t.Write(old);
         // Mode 0500 forbids new or renamed entries in the folder, although the existing Kavro.ini
         // could still be opened for writing. The save is expected to fail all the same and leave
         // the old text complete.
         return chmod(t.dir_.c_str(), 0500) == 0;
       },
       [old](SettingsTest& t) {
         chmod(t.dir_.c_str(), 0700);
         EXPECT_EQ(t.Read(), old);
       }},
      {"Kavro.ini cannot be read",
       [old](SettingsTest& t) {
         if (geteuid() == 0) return false;
         t.Write(old);
         // Mode 0200 allows writing but not reading. Overwriting would succeed and drop lines the
         // program cannot see, so the save has to stop when it cannot read the old file.
         return chmod(t.path_.c_str(), 0200) == 0;
       },
       [old](SettingsTest& t) {
         // The mode must be set back before Read, which would otherwise return empty text and make
         // the comparison fail.
         chmod(t.path_.c_str(), 0600);
         EXPECT_EQ(t.Read(), old);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Removes a file as well as the folder the first case put at this path, and does nothing if
    // neither exists.
    fs::remove_all(path_);
    Restart();
    // Clears the log after Restart, so the count below covers this case's save and nothing from
    // earlier cases or from loading.
    host_.ClearLog();
    // A case that cannot be set up, such as the permission cases when run as root, is passed over
    // without a failure.
    if (!k.prepare(*this)) continue;
    EXPECT_FALSE(app_->SaveSettings());
    const auto messages = Messages();
    // Guards the access to messages[0]. When it fails, the test ends here without running the
    // case's check, and TearDown restores the folder's mode.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].text.find("The settings file could not be written"), std::string::npos);
    EXPECT_NE(messages[0].text.find("Kavro.ini"), std::string::npos) << messages[0].text;
    EXPECT_EQ(messages[0].caption, "Kavro");
    k.check(*this);
    app_->config->programDir = dir_;
  }
}

}  // namespace
