// Tests of the INI reader/writer and the private-profile functions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "kav/Ini.h"

namespace {

namespace fs = std::filesystem;

// Checks INI reading and writing through two routes: the profile functions, which take a path on
// each call and keep their state in the file, and IniFile, which holds the text in memory between
// Load or SetText and Save. Most tests put exact bytes in place, make a change and compare the
// whole text, so a shift in order, spacing or line ends is noticed. The same rules run through
// both routes: names compare without case, the first of several duplicates wins, and lines not
// concerned by a change stay. The closing tests use sections large enough to be searched through
// tables and hold them to those rules.
class IniTest : public testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kav_ini_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    path_ = dir_ + "/settings.ini";
  }
  void TearDown() override {
    // Undoes the 0500 mode of the write-failure test in case it stopped early; the folder could
    // not be emptied otherwise.
    chmod(dir_.c_str(), 0700);
    fs::remove_all(dir_);
  }
  void Write(const std::string& text) {
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // next call reads it. Earlier content is truncated.
    std::ofstream(path_, std::ios::binary) << text;
  }
  std::string Read() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Reads a value while checking the buffer contract: the result ends in a NUL at the returned
  // length, and the byte just past the stated size is untouched. Eight spare '#' bytes make that
  // overrun visible. Cutting by length, not at the first NUL, keeps the NUL-separated lists whole.
  std::string Get(const char* section, const char* key, const char* def = "<def>", int size = 256) {
    std::string buffer(static_cast<size_t>(size) + 8, '#');
    int n = kav::GetPrivateProfileString(section, key, def, buffer.data(), size, path_.c_str());
    EXPECT_EQ(buffer[static_cast<size_t>(n)], '\0');
    EXPECT_EQ(buffer[static_cast<size_t>(size)], '#') << "wrote past the buffer";
    return buffer.substr(0, static_cast<size_t>(n));
  }
  std::string dir_, path_;
};

// Holds one awkward case per line: blanks around names, a key and a section repeated in other
// case, paired and unpaired quotes, trailing letters after a number, and a line without '='.
const char kSample[] =
    "; leading comment\r\n"
    "[General]\r\n"
    "  Name = Alpha  \r\n"
    "name=Second\r\n"
    "Quoted=\"  spaced  \"\r\n"
    "Half=\"open\r\n"
    "Number=  42xyz\r\n"
    "Neg=-7\r\n"
    "Big=4294967295\r\n"
    "garbage line\r\n"
    "# hash comment\r\n"
    "\r\n"
    "[ general ]\r\n"
    "Name=FromDuplicate\r\n"
    "Only=InDuplicate\r\n"
    "[Empty]\r\n"
    "Blank=\r\n"
    "Spaces = a b\tc \r\n";

}  // namespace

TEST_F(IniTest, Lookup) {
  Write(kSample);
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"General", "Name", "Alpha"},           // trimmed, first of the duplicate keys
      {"GENERAL", "NAME", "Alpha"},           // names compare without case
      {"general", "Quoted", "  spaced  "},    // one pair of quotes removed, inner blanks kept
      {"General", "Half", "\"open"},          // a lone quote stays
      {"General", "Only", "<def>"},           // the first of the duplicate sections wins
      {"Empty", "Blank", ""},
      {"Empty", "Spaces", "a b\tc"},
      {"Missing", "Name", "<def>"},
      {"General", "Missing", "<def>"},
      {"General", "garbage line", "<def>"},
      {"General", "; leading comment", "<def>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Get(c.section, c.key), c.expected) << c.section << "/" << c.key;
  }
  EXPECT_EQ(Get("Missing", "Name", "dflt  "), "dflt");  // trailing blanks of the default go
  EXPECT_EQ(Get("Missing", "Name", nullptr), "");

  // Parsing skips leading blanks and stops at the first non-digit, so "  42xyz" is 42. 4294967295
  // wraps to -1 in 32 bits. A key that exists but holds no number gives 0; the default is for
  // missing keys only.
  struct IntCase {
    const char* key;
    int def;
    int expected;
  } ints[] = {{"Number", 5, 42}, {"Neg", 5, -7}, {"Big", 5, -1}, {"Name", 5, 0}, {"Missing", 5, 5}};
  for (const auto& c : ints) {
    EXPECT_EQ(kav::GetPrivateProfileInt("General", c.key, c.def, path_.c_str()), c.expected) << c.key;
  }
  // "Name" gave 0 above because it exists; here the file is missing, so the default 3 comes back.
  EXPECT_EQ(kav::GetPrivateProfileInt("General", "Name", 3, (dir_ + "/none.ini").c_str()), 3);
}

TEST_F(IniTest, ValueCutToBuffer) {
  Write(kSample);
  // The size includes the NUL: 4 leaves room for "Alp", and 6 holds "Alpha" exactly.
  EXPECT_EQ(Get("General", "Name", "", 4), "Alp");
  EXPECT_EQ(Get("General", "Name", "", 6), "Alpha");
  EXPECT_EQ(Get("General", "Name", "", 1), "");
  // The default is cut by the same rule as a stored value.
  EXPECT_EQ(Get("Missing", "Name", "default", 3), "de");
  char untouched = 'x';
  // A size of 0 gives length 0 and writes nothing, not even a NUL.
  EXPECT_EQ(kav::GetPrivateProfileString("General", "Name", "", &untouched, 0, path_.c_str()), 0);
  EXPECT_EQ(untouched, 'x');
}

TEST_F(IniTest, Listings) {
  Write(kSample);
  // A null key asks for the key names, each followed by a NUL: 5 + 7 + 5 + 7 + 4 + 4 = 32. The
  // closing NUL of the list is not counted. The repeated "name", the line without '=' and the keys
  // of the second [ general ] are left out.
  EXPECT_EQ(Get("General", nullptr), std::string("Name\0Quoted\0Half\0Number\0Neg\0Big\0", 32));
  EXPECT_EQ(Get(nullptr, nullptr), std::string("General\0Empty\0", 14));
  // Get passes "<def>" as the default, yet the list comes back empty: a listing of a missing
  // section does not fall back to it.
  EXPECT_EQ(Get("Missing", nullptr), "");

  // A list that does not fit is cut and still ends in two NULs; size-2 is returned.
  char buffer[12];
  std::memset(buffer, '#', sizeof buffer);
  int n = kav::GetPrivateProfileString("General", nullptr, "", buffer, 9, path_.c_str());
  EXPECT_EQ(n, 7);
  // Of the 9 bytes, two are kept for the closing NULs, so the list is cut to its first 7: "Name",
  // a NUL and "Qu".
  EXPECT_EQ(std::string(buffer, 9), std::string("Name\0Quo\0", 9).substr(0, 7) + std::string("\0\0", 2));
  EXPECT_EQ(buffer[9], '#');
  // Exactly fitting: the names, their NULs and the final NUL.
  std::memset(buffer, '#', sizeof buffer);
  Write("[S]\r\nab=1\r\ncd=2\r\n");
  // Two names with their NULs take 6 bytes and the closing NUL makes 7, so nothing is cut and the
  // result is 6, not size-2.
  EXPECT_EQ(kav::GetPrivateProfileString("S", nullptr, "", buffer, 7, path_.c_str()), 6);
  EXPECT_EQ(std::string(buffer, 7), std::string("ab\0cd\0\0", 7));
}

TEST_F(IniTest, SetKeepsEverythingElse) {
  Write(kSample);
  // The line is rewritten as key=value without its blanks, but keeps the file's spelling "Name"
  // although the call says "name". The second "name" line is not touched.
  ASSERT_TRUE(kav::WritePrivateProfileString("GENERAL", "name", "Beta", path_.c_str()));
  // The key lands after Big, the last real key line; the line without '=' does not count as one
  // and so ends up below it.
  ASSERT_TRUE(kav::WritePrivateProfileString("General", "NewKey", "new", path_.c_str()));
  ASSERT_TRUE(kav::WritePrivateProfileString("Added", "K", "v", path_.c_str()));
  // [Empty] is no longer the last section by now, so the new key has to go in above the blank line
  // that was put before [Added].
  ASSERT_TRUE(kav::WritePrivateProfileString("Empty", "Third", "3", path_.c_str()));
  EXPECT_EQ(Read(),
            "; leading comment\r\n"
            "[General]\r\n"
            "Name=Beta\r\n"
            "name=Second\r\n"
            "Quoted=\"  spaced  \"\r\n"
            "Half=\"open\r\n"
            "Number=  42xyz\r\n"
            "Neg=-7\r\n"
            "Big=4294967295\r\n"
            "NewKey=new\r\n"
            "garbage line\r\n"
            "# hash comment\r\n"
            "\r\n"
            "[ general ]\r\n"
            "Name=FromDuplicate\r\n"
            "Only=InDuplicate\r\n"
            "[Empty]\r\n"
            "Blank=\r\n"
            "Spaces = a b\tc \r\n"
            "Third=3\r\n"
            "\r\n"
            "[Added]\r\n"
            "K=v\r\n");
  EXPECT_EQ(Get("general", "NAME"), "Beta");
}

TEST_F(IniTest, NewKeyGoesBeforeTrailingBlankLines) {
  Write("[A]\r\nx=1\r\n\r\n\r\n[B]\r\ny=2\r\n");
  ASSERT_TRUE(kav::WritePrivateProfileString("A", "z", "3", path_.c_str()));
  EXPECT_EQ(Read(), "[A]\r\nx=1\r\nz=3\r\n\r\n\r\n[B]\r\ny=2\r\n");
  Write("[A]\r\n; only a comment\r\n[B]\r\n");
  // With no key to follow, the new one goes straight under the header, ahead of the comment.
  ASSERT_TRUE(kav::WritePrivateProfileString("A", "k", "v", path_.c_str()));
  EXPECT_EQ(Read(), "[A]\r\nk=v\r\n; only a comment\r\n[B]\r\n");
}

TEST_F(IniTest, CreatesFileAndSections) {
  ASSERT_TRUE(kav::WritePrivateProfileString("First", "a", "1", path_.c_str()));
  EXPECT_EQ(Read(), "[First]\r\na=1\r\n");
  // A blank line is put before a section added to existing text; the first section of a new file
  // had none.
  ASSERT_TRUE(kav::WritePrivateProfileString("Second", "b", "2", path_.c_str()));
  EXPECT_EQ(Read(), "[First]\r\na=1\r\n\r\n[Second]\r\nb=2\r\n");
  // Writing what is already there leaves the file alone.
  ASSERT_TRUE(kav::WritePrivateProfileString("first", "A", "1", path_.c_str()));
  EXPECT_EQ(Read(), "[First]\r\na=1\r\n\r\n[Second]\r\nb=2\r\n");
  // Removing from a file that does not exist creates nothing.
  std::string other = dir_ + "/other.ini";
  // Removing what is not there counts as success.
  EXPECT_TRUE(kav::WritePrivateProfileString("S", "k", nullptr, other.c_str()));
  EXPECT_FALSE(std::filesystem::exists(other));
}

TEST_F(IniTest, DeleteKeyAndSection) {
  Write("[A]\r\nx=1\r\ny=2\r\n; note\r\n[B]\r\nz=3\r\n[C]\r\nw=4\r\n");
  ASSERT_TRUE(kav::WritePrivateProfileString("a", "X", nullptr, path_.c_str()));
  EXPECT_EQ(Read(), "[A]\r\ny=2\r\n; note\r\n[B]\r\nz=3\r\n[C]\r\nw=4\r\n");
  // A null key removes the whole section, from its header up to the next one.
  ASSERT_TRUE(kav::WritePrivateProfileString("b", nullptr, nullptr, path_.c_str()));
  EXPECT_EQ(Read(), "[A]\r\ny=2\r\n; note\r\n[C]\r\nw=4\r\n");
  ASSERT_TRUE(kav::WritePrivateProfileString("Missing", "k", nullptr, path_.c_str()));
  EXPECT_EQ(Read(), "[A]\r\ny=2\r\n; note\r\n[C]\r\nw=4\r\n");
}

TEST_F(IniTest, LineFeedOnlyFileReads) {
  // Uses bare line feeds and leaves the last line without any line end, so "x" must be read up to
  // the end of the file.
  Write("[Sec]\nKey=Value\nOther = 12 \n[Next]\nLast=x");
  EXPECT_EQ(Get("Sec", "Key"), "Value");
  EXPECT_EQ(kav::GetPrivateProfileInt("Sec", "Other", 0, path_.c_str()), 12);
  EXPECT_EQ(Get("Next", "Last"), "x");
  ASSERT_TRUE(kav::WritePrivateProfileString("Sec", "Key", "New", path_.c_str()));
  // One change rewrites every line end as CR LF and supplies the missing last one, while the
  // blanks inside the untouched "Other" line remain.
  EXPECT_EQ(Read(), "[Sec]\r\nKey=New\r\nOther = 12 \r\n[Next]\r\nLast=x\r\n");
}

TEST_F(IniTest, EightBitValuesUnchanged) {
  // The literal is split after \xDF because a hex escape takes in every hex digit that follows,
  // and 'e' is one. These bytes are not valid UTF-8, so any conversion on the way would alter
  // them.
  const char value[] = "Gr\xFC\xDF" "e \x80 \xA7";
  ASSERT_TRUE(kav::WritePrivateProfileString("S\xE4tze", "Schl\xFC" "ssel", value, path_.c_str()));
  EXPECT_EQ(Get("S\xE4tze", "Schl\xFC" "ssel"), value);
}

TEST_F(IniTest, LineBreaksCannotPlantKeys) {
  // The value is cut at its first line break, so the rest cannot become a section or key of its
  // own.
  ASSERT_TRUE(kav::WritePrivateProfileString("S", "k", "one\r\n[Evil]\r\nx=1", path_.c_str()));
  EXPECT_EQ(Read(), "[S]\r\nk=one\r\n");
  // Names are refused instead of cut: with a line break, a '=' in the key or a ']' in the section,
  // the line would read back as something else.
  EXPECT_FALSE(kav::WritePrivateProfileString("S", "a\nb", "v", path_.c_str()));
  EXPECT_FALSE(kav::WritePrivateProfileString("S", "a=b", "v", path_.c_str()));
  EXPECT_FALSE(kav::WritePrivateProfileString("S]x", "k", "v", path_.c_str()));
  EXPECT_EQ(Read(), "[S]\r\nk=one\r\n");
}

TEST_F(IniTest, WriteFailureKeepsOldFile) {
  Write("[S]\r\nk=old\r\n");
  EXPECT_FALSE(kav::WritePrivateProfileString("S", "k", "v", (dir_ + "/missing/x.ini").c_str()));
  if (geteuid() == 0) GTEST_SKIP() << "root ignores file permissions";
  // Blocks creating files in the folder while the INI file itself stays writable, so the save has
  // to fail as a whole.
  ASSERT_EQ(chmod(dir_.c_str(), 0500), 0);
  EXPECT_FALSE(kav::WritePrivateProfileString("S", "k", "new", path_.c_str()));
  // Write permission returns before the next cases, so that from here on the file's own mode is
  // the only possible cause of failure.
  ASSERT_EQ(chmod(dir_.c_str(), 0700), 0);
  EXPECT_EQ(Read(), "[S]\r\nk=old\r\n");
  // One entry means that the failed save left no temporary file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()), 1);
  // A write-protected file stays as it is, as it did on the original system.
  ASSERT_EQ(chmod(path_.c_str(), 0400), 0);
  EXPECT_FALSE(kav::WritePrivateProfileString("S", "k", "new", path_.c_str()));
  EXPECT_EQ(Read(), "[S]\r\nk=old\r\n");
  // An unreadable file is not replaced by one holding only the new key.
  ASSERT_EQ(chmod(path_.c_str(), 0200), 0);
  // Mode 0200 allows writing but not reading, so the old lines cannot be carried over and the call
  // must fail.
  EXPECT_FALSE(kav::WritePrivateProfileString("S", "k2", "new", path_.c_str()));
  ASSERT_EQ(chmod(path_.c_str(), 0600), 0);
  EXPECT_EQ(Read(), "[S]\r\nk=old\r\n");
}

TEST_F(IniTest, IniFileObject) {
  kav::IniFile ini(path_);
  // The constructor only records the path; reading waits for Load.
  EXPECT_FALSE(ini.Load());  // missing file: empty
  EXPECT_TRUE(ini.Sections().empty());
  ini.SetText("[A]\nx = 1\nX=2\ny=\"q\"\n[b]\n[a]\nz=3\n");
  // Repeated names are listed once, in file order and in the spelling of their first occurrence.
  EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"A", "b"}));
  EXPECT_EQ(ini.Keys("a"), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(ini.GetString("A", "X", "d"), "1");
  EXPECT_EQ(ini.GetString("A", "y", "d"), "q");
  EXPECT_EQ(ini.GetInt("A", "x", 9), 1);
  EXPECT_EQ(ini.GetInt("A", "none", 9), 9);
  // Takes out only the first match, so the later "X=2" becomes the value seen for x.
  ini.Remove("A", "x");
  EXPECT_EQ(ini.GetString("A", "x", "d"), "2");
  // An empty key removes the section, again only the first of that name. The later [a] then comes
  // into view, listed after b and in its own spelling.
  ini.Remove("A", "");
  EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(ini.GetString("a", "z", "d"), "3");
  std::string error;
  ASSERT_TRUE(ini.Save(&error)) << error;
  EXPECT_EQ(Read(), "[b]\r\n[a]\r\nz=3\r\n");
  kav::IniFile again;
  EXPECT_TRUE(again.Load(path_));
  EXPECT_EQ(again.Text(), Read());
  kav::IniFile nowhere(dir_ + "/no/such/dir.ini");
  // Set changes only the text in memory, so the unusable path does not matter until Save.
  nowhere.Set("S", "k", "v");
  EXPECT_FALSE(nowhere.Save(&error));
  EXPECT_FALSE(error.empty());
}

// Names chosen so that their hashes agree in every bit the name tables use (the keys as
// keys of the file's first section, made long enough to be looked up through its table): a
// lookup that took a hash match for a name match would answer with the other name's line.
TEST_F(IniTest, NamesSharingAHashStayApart) {
  const std::string s1 = "Section46664079", s2 = "Section105710864";
  const std::string k1 = "Key233791", k2 = "Key11380752";
  std::string filler;
  // Eighty more keys make the first section long; with k1 and k2 that gives the 82 counted below.
  for (int i = 0; i < 80; ++i) filler += "Filler" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
  kav::IniFile ini(path_);
  ini.SetText("[" + s1 + "]\r\n" + k1 + "=one\r\n" + k2 + "=two\r\n" + filler + "[" + s2 + "]\r\n" + k2 + "=three\r\n");
  EXPECT_EQ(ini.GetString(s1, k1, "-"), "one");
  EXPECT_EQ(ini.GetString(s1, k2, "-"), "two");
  EXPECT_EQ(ini.GetString(s2, k2, "-"), "three");
  // This section holds only k2, so a lookup that trusted the hash would return "three" here
  // instead of the default.
  EXPECT_EQ(ini.GetString(s2, k1, "-"), "-");
  EXPECT_EQ(ini.Sections(), (std::vector<std::string>{s1, s2}));
  const std::vector<std::string> keys = ini.Keys(s1);
  ASSERT_EQ(keys.size(), 82u);
  EXPECT_EQ(keys[0], k1);
  EXPECT_EQ(keys[1], k2);
  // Must append a new line to the second section, not overwrite the k2 line whose hash agrees.
  ini.Set(s2, k1, "four");
  ini.Set(s1, k2, "five");
  // Must take out k1 alone; k2, changed just before, has to remain findable through the same
  // table.
  ini.Remove(s1, k1);
  EXPECT_EQ(ini.Text(),
            "[" + s1 + "]\r\n" + k2 + "=five\r\n" + filler + "[" + s2 + "]\r\n" + k2 + "=three\r\n" + k1 + "=four\r\n");
  // Removing a whole section must not take along, or hide, the other section whose name shares its
  // hash.
  ini.Remove(s1, "");
  EXPECT_EQ(ini.GetString(s2, k2, "-"), "three");
  EXPECT_EQ(ini.Sections(), (std::vector<std::string>{s2}));
}

// A long section is looked up through its own table of keys: the first of duplicate keys
// wins, a removed key gives way to its duplicate, new keys go after the last key, and a
// removed section gives way to a later one of the same name.
TEST_F(IniTest, LongSectionsKeepTheFileRules) {
  std::string text = "[Long]\r\n";
  // 300 lines over 200 names: Key0 to Key99 occur twice, first with v0 to v99 and again with v200
  // to v299. Key7 therefore has v7 first and v207 later.
  for (int i = 0; i < 300; ++i) text += "Key" + std::to_string(i % 200) + "=v" + std::to_string(i) + "\r\n";
  text += "; end of the list\r\n\r\n[Short]\r\na=1\r\n[long]\r\nKey5=later\r\nOnly=later\r\n";
  kav::IniFile ini(path_);
  ini.SetText(text);
  EXPECT_EQ(ini.GetString("LONG", "key7", "-"), "v7");
  EXPECT_EQ(ini.GetString("Long", "Key199", "-"), "v199");
  // "Only" stands in the later [long], which stays hidden while the first section of that name
  // exists.
  EXPECT_EQ(ini.GetString("Long", "Only", "-"), "-");
  EXPECT_EQ(ini.Keys("Long").size(), 200u);
  ini.Remove("Long", "KEY7");
  // The lookup table has to follow the removal: with v7 gone, the duplicate from i = 207 answers.
  EXPECT_EQ(ini.GetString("Long", "Key7", "-"), "v207");
  ini.Set("Long", "Key150", "changed");
  ini.Set("Long", "New", "added");
  EXPECT_EQ(ini.GetString("Long", "Key150", "-"), "changed");
  EXPECT_EQ(ini.GetString("Long", "new", "-"), "added");
  const std::string now = ini.Text();
  // Key150 occurs once and is changed in place, so Key151 still follows it.
  EXPECT_NE(now.find("Key150=changed\r\nKey151=v151\r\n"), std::string::npos);
  // The last key line comes from i = 299, which is Key99; the new key goes right behind it and
  // ahead of the comment.
  EXPECT_NE(now.find("Key99=v299\r\nNew=added\r\n; end of the list\r\n"), std::string::npos);
  EXPECT_EQ(now.find("Key7=v7\r\n"), std::string::npos);
  ini.Remove("long", "");
  // With the first section gone, the same name now leads to [long], whose Key5 had been hidden
  // until then.
  EXPECT_EQ(ini.GetString("Long", "Key5", "-"), "later");
  EXPECT_EQ(ini.GetString("Long", "Only", "-"), "later");
  EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"Short", "long"}));
}

// Sections and keys added one by one to a file that had none: every one is found again, in
// the order written, long after the name tables first had to grow.
TEST_F(IniTest, ManyAddedSectionsAndKeys) {
  kav::IniFile ini(path_);
  std::string expected;
  for (int s = 0; s < 400; ++s) {
    const std::string section = "Port " + std::to_string(s);
    // Builds the expected text alongside: each section but the first is preceded by a blank line.
    expected += (s > 0 ? "\r\n[" : "[") + section + "]\r\n";
    // Every third section gets 90 keys and the others 2, so long and short sections alternate in
    // one file.
    for (int k = 0; k < (s % 3 == 0 ? 90 : 2); ++k) {
      const std::string key = "Key " + std::to_string(k);
      // As k stays below 1000, s * 1000 + k is a different number for every key, so an answer from
      // a wrong line cannot pass unnoticed.
      ini.Set(section, key, std::to_string(s * 1000 + k));
      expected += key + "=" + std::to_string(s * 1000 + k) + "\r\n";
    }
  }
  EXPECT_EQ(ini.Text(), expected);
  // Steps of 7 reach both kinds: section 21 has 90 keys and gives 21089 for Key 89, while section
  // 7 has only two and gives the default -1.
  for (int s = 0; s < 400; s += 7) {
    const std::string section = "PORT " + std::to_string(s);
    EXPECT_EQ(ini.GetInt(section, "key 1", -1), s * 1000 + 1) << section;
    EXPECT_EQ(ini.GetInt(section, "Key 89", -1), s % 3 == 0 ? s * 1000 + 89 : -1) << section;
  }
  std::string error;
  ASSERT_TRUE(ini.Save(&error)) << error;
  kav::IniFile again(path_);
  ASSERT_TRUE(again.Load());
  // Loading builds the lookup from the finished text instead of key by key, and must arrive at the
  // same content.
  EXPECT_EQ(again.Text(), expected);
  EXPECT_EQ(again.GetInt("Port 399", "Key 0", -1), 399000);
}
