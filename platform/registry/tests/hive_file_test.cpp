// The hive files: their text form, names and data that must survive it, damaged files, and several
// processes sharing one hive.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>

#include "registry_fixture.h"

namespace korvel::registry::testing {
namespace {

using HiveFileTest = RegistryTest;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool kAddressSanitizer = false;
#endif

// What the hive below looks like on disk, byte for byte.
const std::string kGoldenHive =
    "KORVEL REGISTRY HIVE 1\n"
    "V \"Top\" 1 \"\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80\\0\"\n"
    "V \"odd\\u0001\\ud800\" 1 x414243\n"
    "K \"Software\"\n"
    "K \"Software\" \"Korvel\"\n"
    "V \"Count\" 4 x2a000000\n"
    "V \"\" 1 \"Line1\\nSay \\\"hi\\\" \\\\ a=b\\t\\r\\0\"\n"
    "V \"Bin\" 3 x00ff\n"
    "V \"None\" 0 x\n"
    "K \"Software\" \"Korvel\" \"Sub Key=1 [x]\"\n"
    "END\n";

void WriteGoldenHiveThroughTheApi() {
  CRegKey top(HKEY_CURRENT_USER);
  ASSERT_EQ(kOk, SetValue(top, u"Top", REG_SZ, SzBytes(u"\u00FC\u20AC\U0001F600")));
  ASSERT_EQ(kOk, SetValue(top, u"odd\u0001\xD800", REG_SZ, {0x41, 0x42, 0x43}));
  top.Detach();
  CRegKey key;
  ASSERT_EQ(kOk, key.Create(HKEY_CURRENT_USER, u"Software\\Korvel"));
  ASSERT_EQ(kOk, key.SetDWORDValue(u"Count", 42));
  ASSERT_EQ(kOk, key.SetStringValue(u"", u"Line1\nSay \"hi\" \\ a=b\t\r"));
  ASSERT_EQ(kOk, SetValue(key, u"Bin", REG_BINARY, {0x00, 0xFF}));
  ASSERT_EQ(kOk, SetValue(key, u"None", REG_NONE, {}));
  CRegKey sub;
  ASSERT_EQ(kOk, sub.Create(key, u"Sub Key=1 [x]"));
}

TEST_F(HiveFileTest, GoldenFileIsWrittenAndReadBack) {
  WriteGoldenHiveThroughTheApi();
  EXPECT_EQ(kGoldenHive, ReadFile(HivePath()));

  // Read by a process that starts afresh, it gives the same values, and writes the same file again.
  ForgetLoadedHives();
  CRegKey key;
  ASSERT_EQ(kOk, key.Open(HKEY_CURRENT_USER, u"SOFTWARE\\korvel"));
  EXPECT_EQ((TypedValue{REG_SZ, SzBytes(u"Line1\nSay \"hi\" \\ a=b\t\r")}), QueryValue(key, nullptr));
  EXPECT_EQ((TypedValue{REG_SZ, {0x41, 0x42, 0x43}}), QueryValue(HKEY_CURRENT_USER, u"ODD\u0001\xD800"));
  EXPECT_EQ((std::vector<std::u16string>{u"Sub Key=1 [x]"}), SubKeyNames(key));
  ASSERT_EQ(kOk, key.SetDWORDValue(u"Count", 42));
  EXPECT_EQ(kGoldenHive, ReadFile(HivePath()));
}

TEST_F(HiveFileTest, AnyNameAndAnyDataSurviveTheFile) {
  std::u16string everyUnit;
  for (char32_t c = 1; c <= 0xFFFF; ++c) everyUnit += static_cast<char16_t>(c);  // lone surrogates included
  everyUnit += u'\0';
  std::vector<BYTE> everyByte;
  for (int b = 0; b < 256; ++b) everyByte.push_back(static_cast<BYTE>(b));
  const std::vector<std::u16string> names = {u"new\nline",
                                             u"a=b",
                                             u"\"quoted\"",
                                             u"back\\slash value name",
                                             u"V \"x\" 1 x00",
                                             u"END",
                                             u"K",
                                             u" spaces ",
                                             u"tab\there",
                                             u"cr\rhere",
                                             u"\u00E9\u00E8 \u4E2D\u6587 \U0001F600",
                                             u"%PATH%",
                                             u"#;[]",
                                             std::u16string(u"\xDFFF\xD800x", 3),
                                             std::u16string(300, u'n')};
  {
    CRegKey key = CreateKey(u"Special");
    for (const std::u16string& name : names) {
      ASSERT_EQ(kOk, key.SetStringValue(name.c_str(), name.c_str())) << Narrow(name.c_str());
      if (name.find(u'\\') == std::u16string::npos && name.size() <= 255) {
        CRegKey sub;
        ASSERT_EQ(kOk, sub.Create(key, name.c_str())) << Narrow(name.c_str());
      }
    }
    ASSERT_EQ(kOk, SetValue(key, u"every unit", REG_MULTI_SZ, WideBytes(everyUnit)));
    ASSERT_EQ(kOk, SetValue(key, u"every byte", REG_BINARY, everyByte));
    ASSERT_EQ(kOk, SetValue(key, u"every byte as text", REG_SZ, everyByte));
  }
  ForgetLoadedHives();
  CRegKey key;
  ASSERT_EQ(kOk, key.Open(HKEY_CURRENT_USER, u"Special", KEY_READ));
  for (const std::u16string& name : names) {
    EXPECT_EQ((TypedValue{REG_SZ, SzBytes(name)}), QueryValue(key, name.c_str())) << Narrow(name.c_str());
    if (name.find(u'\\') == std::u16string::npos && name.size() <= 255) {
      CRegKey sub;
      EXPECT_EQ(kOk, sub.Open(key, name.c_str(), KEY_READ)) << Narrow(name.c_str());
    }
  }
  EXPECT_EQ((TypedValue{REG_MULTI_SZ, WideBytes(everyUnit)}), QueryValue(key, u"every unit"));
  EXPECT_EQ((TypedValue{REG_BINARY, everyByte}), QueryValue(key, u"every byte"));
  EXPECT_EQ((TypedValue{REG_SZ, everyByte}), QueryValue(key, u"every byte as text"));
}

struct DamageCase {
  const char* what;
  std::string text;
};

class DamagedHiveTest : public RegistryTest, public ::testing::WithParamInterface<DamageCase> {};

// A damaged hive answers ERROR_BADDB, is kept aside byte for byte, and the hive starts afresh.
TEST_P(DamagedHiveTest, IsReportedKeptAsideAndReplaced) {
  const std::string damaged = GetParam().text;
  WriteFile(HivePath(), damaged);
  HKEY key = nullptr;
  EXPECT_EQ(ERROR_BADDB, RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, &key));
  EXPECT_EQ(damaged, ReadFile(HivePath().string() + ".bad"));
  CRegKey fresh;
  ASSERT_EQ(kOk, fresh.Create(HKEY_CURRENT_USER, u"Software"));
  EXPECT_EQ("KORVEL REGISTRY HIVE 1\nK \"Software\"\nEND\n", ReadFile(HivePath()));
}

INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedHiveTest,
    ::testing::Values(DamageCase{"garbage", "garbage\n"}, DamageCase{"empty", ""},
                      DamageCase{"other version", "KORVEL REGISTRY HIVE 2\nEND\n"},
                      DamageCase{"no end", "KORVEL REGISTRY HIVE 1\nK \"a\"\n"},
                      DamageCase{"no last newline", "KORVEL REGISTRY HIVE 1\nEND"},
                      DamageCase{"text after end", "KORVEL REGISTRY HIVE 1\nEND\nK \"a\"\n"},
                      DamageCase{"crlf", "KORVEL REGISTRY HIVE 1\r\nEND\r\n"},
                      DamageCase{"unknown record", "KORVEL REGISTRY HIVE 1\nX \"a\"\nEND\n"},
                      DamageCase{"bad escape", "KORVEL REGISTRY HIVE 1\nV \"a\\q\" 1 \"\"\nEND\n"},
                      DamageCase{"short unicode escape", "KORVEL REGISTRY HIVE 1\nV \"\\u12\" 1 \"\"\nEND\n"},
                      DamageCase{"open quote", "KORVEL REGISTRY HIVE 1\nV \"a 1 x00\nEND\n"},
                      DamageCase{"raw control character", "KORVEL REGISTRY HIVE 1\nV \"a\tb\" 1 \"\"\nEND\n"},
                      DamageCase{"invalid utf-8", "KORVEL REGISTRY HIVE 1\nV \"\xFF\" 1 \"\"\nEND\n"},
                      DamageCase{"overlong utf-8", "KORVEL REGISTRY HIVE 1\nV \"\xC0\x80\" 1 \"\"\nEND\n"},
                      DamageCase{"utf-8 surrogate", "KORVEL REGISTRY HIVE 1\nV \"\xED\xA0\x80\" 1 \"\"\nEND\n"},
                      DamageCase{"cut utf-8", "KORVEL REGISTRY HIVE 1\nV \"\xE2\x82\" 1 \"\"\nEND\n"},
                      DamageCase{"parent missing", "KORVEL REGISTRY HIVE 1\nK \"a\" \"b\"\nEND\n"},
                      DamageCase{"key twice", "KORVEL REGISTRY HIVE 1\nK \"a\"\nK \"A\"\nEND\n"},
                      DamageCase{"empty key name", "KORVEL REGISTRY HIVE 1\nK \"\"\nEND\n"},
                      DamageCase{"value twice",
                                 "KORVEL REGISTRY HIVE 1\nV \"v\" 4 x00000000\nV \"V\" 4 x00000000\nEND\n"},
                      DamageCase{"odd hex", "KORVEL REGISTRY HIVE 1\nV \"v\" 3 x123\nEND\n"},
                      DamageCase{"bad hex", "KORVEL REGISTRY HIVE 1\nV \"v\" 3 x0g\nEND\n"},
                      DamageCase{"text data for binary", "KORVEL REGISTRY HIVE 1\nV \"v\" 3 \"ab\"\nEND\n"},
                      DamageCase{"type too big", "KORVEL REGISTRY HIVE 1\nV \"v\" 4294967296 x\nEND\n"},
                      DamageCase{"type missing", "KORVEL REGISTRY HIVE 1\nV \"v\"  x\nEND\n"},
                      DamageCase{"trailing field", "KORVEL REGISTRY HIVE 1\nV \"v\" 3 x00 x\nEND\n"},
                      DamageCase{"blank lines only", "\n \n"},
                      DamageCase{"blank line then no end", "KORVEL REGISTRY HIVE 1\n\n"},
                      DamageCase{"blank line then unknown record", "KORVEL REGISTRY HIVE 1\n\nX\nEND\n"},
                      DamageCase{"text after end and blank line", "KORVEL REGISTRY HIVE 1\nEND\n\nK \"a\"\n"}),
    [](const ::testing::TestParamInfo<DamageCase>& info) {
      std::string name = info.param.what;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

// Every registry call, made on HKEY_CURRENT_USER, with what it answers when that hive holds nothing.
struct EntryPoint {
  const char* name;
  std::function<LONG()> call;
  LONG onEmptyHive;
};

std::vector<EntryPoint> EveryEntryPoint() {
  static HKEY opened = nullptr;
  static WCHAR name[64];
  static DWORD cch = 64, type = 0, size = 0, count = 0;
  static const DWORD one = 1;
  const auto bytes = reinterpret_cast<const BYTE*>(&one);
  return {
      {"RegOpenKeyExW", [] { return RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, &opened); }, kNotFound},
      {"RegQueryValueExW", [] { return RegQueryValueExW(HKEY_CURRENT_USER, u"v", nullptr, &type, nullptr, &size); },
       kNotFound},
      {"RegGetValueW", [] { return RegGetValueW(HKEY_CURRENT_USER, nullptr, u"v", RRF_RT_ANY, &type, nullptr, &size); },
       kNotFound},
      {"RegEnumKeyExW",
       [] { return RegEnumKeyExW(HKEY_CURRENT_USER, 0, name, &cch, nullptr, nullptr, nullptr, nullptr); },
       ERROR_NO_MORE_ITEMS},
      {"RegEnumValueW",
       [] { return RegEnumValueW(HKEY_CURRENT_USER, 0, name, &cch, nullptr, nullptr, nullptr, nullptr); },
       ERROR_NO_MORE_ITEMS},
      {"RegQueryInfoKeyW",
       [] {
         return RegQueryInfoKeyW(HKEY_CURRENT_USER, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr);
       },
       kOk},
      {"RegFlushKey", [] { return RegFlushKey(HKEY_CURRENT_USER); }, kOk},
      {"RegDeleteValueW", [] { return RegDeleteValueW(HKEY_CURRENT_USER, u"v"); }, kNotFound},
      {"RegDeleteKeyW", [] { return RegDeleteKeyW(HKEY_CURRENT_USER, u"Software"); }, kNotFound},
      {"RegDeleteTreeW", [] { return RegDeleteTreeW(HKEY_CURRENT_USER, u"Software"); }, kNotFound},
      {"RegSetValueExW", [bytes] { return RegSetValueExW(HKEY_CURRENT_USER, u"v", 0, REG_DWORD, bytes, 4); }, kOk},
      {"RegCreateKeyExW",
       [] {
         return RegCreateKeyExW(HKEY_CURRENT_USER, u"Software", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &opened,
                                nullptr);
       },
       kOk},
  };
}

// Blank lines, as a person editing the file may leave them, are skipped: the hive reads, and every call
// answers as it does on any hive.
TEST_F(HiveFileTest, BlankLinesOfAHandEditedHiveAreSkipped) {
  WriteFile(HivePath(), "KORVEL REGISTRY HIVE 1\n\nEND\n");
  for (const EntryPoint& entry : EveryEntryPoint()) {
    ForgetLoadedHives();
    EXPECT_EQ(entry.onEmptyHive, entry.call()) << entry.name;
  }
  EXPECT_FALSE(std::filesystem::exists(HivePath().string() + ".bad"));

  ForgetLoadedHives();
  WriteFile(HivePath(),
            "\nKORVEL REGISTRY HIVE 1\n\n  \nV \"Top\" 4 x01000000\n\t\nK \"Software\"\n\n"
            "K \"Software\" \"Korvel\"\nV \"Name\" 1 \"Vantra\\0\"\n \t \nEND\n\n\n");
  CRegKey key;
  ASSERT_EQ(kOk, key.Open(HKEY_CURRENT_USER, u"Software\\Korvel", KEY_READ));
  EXPECT_EQ((TypedValue{REG_SZ, SzBytes(u"Vantra")}), QueryValue(key, u"Name"));
  EXPECT_EQ((TypedValue{REG_DWORD, {1, 0, 0, 0}}), QueryValue(HKEY_CURRENT_USER, u"Top"));
  EXPECT_FALSE(std::filesystem::exists(HivePath().string() + ".bad"));
  // The next write leaves the file as the registry writes it.
  ASSERT_EQ(kOk, key.Create(HKEY_CURRENT_USER, u"Software"));
  ASSERT_EQ(kOk, key.DeleteSubKey(u"Korvel"));
  EXPECT_EQ("KORVEL REGISTRY HIVE 1\nV \"Top\" 4 x01000000\nK \"Software\"\nEND\n", ReadFile(HivePath()));
}

// A call that runs short of memory answers ERROR_NOT_ENOUGH_MEMORY; no exception leaves the registry, and
// the hive is not mistaken for a damaged one. A child process with a bounded address space meets a hive
// too big to read into what is left.
TEST_F(HiveFileTest, CallsShortOfMemoryAnswerAndKeepTheHive) {
  if (kAddressSanitizer) GTEST_SKIP() << "the address sanitizer ends the process instead of failing an allocation";
  constexpr off_t kHiveBytes = off_t{200} << 20;
  { std::ofstream create(HivePath()); }
  ASSERT_EQ(0, truncate(HivePath().c_str(), kHiveBytes));  // sparse: takes no room on the disk
  ASSERT_TRUE(ChildSucceeded(StartChild([&] {
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t room = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{64} << 20);
    const rlimit limit{room, room};
    if (pages <= 0 || setrlimit(RLIMIT_AS, &limit) != 0) return false;
    bool all = true;
    for (const EntryPoint& entry : EveryEntryPoint()) {
      const LONG rc = entry.call();
      if (rc != ERROR_NOT_ENOUGH_MEMORY) {
        std::fprintf(stderr, "%s answered %ld\n", entry.name, static_cast<long>(rc));
        all = false;
      }
    }
    struct stat st;
    return all && stat(HivePath().c_str(), &st) == 0 && st.st_size == kHiveBytes &&
           !std::filesystem::exists(HivePath().string() + ".bad");
  })));
}

TEST_F(HiveFileTest, EveryCutOfAFileIsReportedAsDamaged) {
  WriteGoldenHiveThroughTheApi();
  const std::string whole = ReadFile(HivePath());
  for (std::size_t length = 0; length < whole.size(); ++length) {
    ForgetLoadedHives();
    WriteFile(HivePath(), whole.substr(0, length));
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_BADDB, RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, &key)) << length;
    ASSERT_EQ(0, unlink((HivePath().string() + ".bad").c_str()));
  }
}

TEST_F(HiveFileTest, EarlierDamagedCopiesAreNotOverwritten) {
  for (const char* text : {"first\n", "second\n"}) {
    ForgetLoadedHives();
    WriteFile(HivePath(), text);
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_BADDB, RegOpenKeyExW(HKEY_CURRENT_USER, u"x", 0, KEY_READ, &key));
  }
  EXPECT_EQ("first\n", ReadFile(HivePath().string() + ".bad"));
  EXPECT_EQ("second\n", ReadFile(HivePath().string() + ".bad.2"));
}

TEST_F(HiveFileTest, ChangesOfAnotherProcessAreSeenAndKept) {
  CRegKey key = CreateKey(u"Shared");
  ASSERT_EQ(kOk, key.SetStringValue(u"State", u"before"));
  CRegKey doomed = CreateKey(u"Shared\\Doomed");
  ASSERT_TRUE(ChildSucceeded(StartChild([] {
    CRegKey other;
    return other.Open(HKEY_CURRENT_USER, u"Shared") == ERROR_SUCCESS &&
           other.SetStringValue(u"State", u"after") == ERROR_SUCCESS &&
           other.DeleteSubKey(u"Doomed") == ERROR_SUCCESS && CRegKey().Create(other, u"Born") == ERROR_SUCCESS;
  })));
  // The handles opened before the change see it.
  WCHAR text[16];
  ULONG chars = 16;
  EXPECT_EQ(kOk, key.QueryStringValue(u"State", text, &chars));
  EXPECT_EQ(u"after", std::u16string(text));
  EXPECT_EQ((std::vector<std::u16string>{u"Born"}), SubKeyNames(key));
  DWORD value = 0;
  EXPECT_EQ(ERROR_KEY_DELETED, doomed.QueryDWORDValue(u"x", value));

  // A change of ours goes on top of theirs, it does not write our older picture back.
  ASSERT_EQ(kOk, key.SetDWORDValue(u"Ours", 1));
  ForgetLoadedHives();
  ASSERT_EQ(kOk, key.Open(HKEY_CURRENT_USER, u"Shared"));
  EXPECT_EQ((std::vector<std::u16string>{u"State", u"Ours"}), ValueNames(key));
  EXPECT_EQ((std::vector<std::u16string>{u"Born"}), SubKeyNames(key));
}

TEST_F(HiveFileTest, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int kKeysPerProcess = 200;
  int gate[2];
  ASSERT_EQ(0, pipe(gate));
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = StartChild([&gate, c] {
      close(gate[1]);
      char start;
      if (read(gate[0], &start, 1) != 0) return false;  // both begin when the parent closes the gate
      const std::u16string base = u"Race\\P" + std::u16string(1, static_cast<char16_t>(u'0' + c)) + u"\\K";
      for (int i = 0; i < kKeysPerProcess; ++i) {
        const std::u16string path = base + std::u16string(text::Utf8ToUtf16(std::to_string(i)));
        CRegKey key;
        if (key.Create(HKEY_CURRENT_USER, path.c_str()) != ERROR_SUCCESS ||
            key.SetDWORDValue(nullptr, static_cast<DWORD>(i)) != ERROR_SUCCESS)
          return false;
      }
      return true;
    });
  }
  close(gate[0]);
  close(gate[1]);
  ASSERT_TRUE(ChildSucceeded(children[0]));
  ASSERT_TRUE(ChildSucceeded(children[1]));

  ForgetLoadedHives();
  for (const WCHAR* process : {u"Race\\P0", u"Race\\P1"}) {
    CRegKey parent;
    ASSERT_EQ(kOk, parent.Open(HKEY_CURRENT_USER, process, KEY_READ));
    const std::vector<std::u16string> names = SubKeyNames(parent);
    ASSERT_EQ(static_cast<std::size_t>(kKeysPerProcess), names.size()) << Narrow(process);
    for (const std::u16string& name : names) {
      CRegKey key;
      DWORD value = 0;
      ASSERT_EQ(kOk, key.Open(parent, name.c_str(), KEY_READ));
      ASSERT_EQ(kOk, key.QueryDWORDValue(nullptr, value));
      EXPECT_EQ(u"K" + text::Utf8ToUtf16(std::to_string(value)), name);
    }
  }
}

// Writers killed in the middle of their saves leave temporary files; the next save removes them, so the
// folder does not fill up with them, and every write a writer saw acknowledged is in the hive.
TEST_F(HiveFileTest, WritersKilledWhileSavingLeaveNoTemporaryFilesBehind) {
  constexpr int kWriters = 8;
  constexpr int kRounds = 12;
  constexpr int kAcksBeforeKill = 2;
  constexpr DWORD kRoundSpan = 1000000;  // a round's sequence numbers all lie above the earlier rounds'
  int acks[2];
  ASSERT_EQ(0, pipe(acks));
  std::vector<DWORD> acked(kWriters, 0);  // the highest number each writer reported written
  const auto readAck = [&](DWORD(&ack)[2]) {
    std::size_t got = 0;
    while (got < sizeof(ack)) {
      const ssize_t n = read(acks[0], reinterpret_cast<char*>(ack) + got, sizeof(ack) - got);
      if (n <= 0) return false;
      got += static_cast<std::size_t>(n);
    }
    acked[ack[0]] = std::max(acked[ack[0]], ack[1]);
    return true;
  };
  for (DWORD round = 1; round <= kRounds; ++round) {
    std::vector<pid_t> writers;
    for (DWORD w = 0; w < kWriters; ++w) {
      writers.push_back(StartChild([&, w] {
        close(acks[0]);
        CRegKey key;
        if (key.Create(HKEY_CURRENT_USER, u"Writers") != ERROR_SUCCESS) return false;
        const WCHAR name[] = {u'W', static_cast<WCHAR>(u'0' + w), u'\0'};
        for (DWORD seq = round * kRoundSpan;; ++seq) {
          if (key.SetDWORDValue(name, seq) != ERROR_SUCCESS) return false;
          const DWORD ack[2] = {w, seq};
          if (write(acks[1], ack, sizeof(ack)) != static_cast<ssize_t>(sizeof(ack))) return false;
        }
      }));
    }
    // Kill them all once each has been heard from a few times: they are all busy saving by then.
    std::vector<int> heard(kWriters, 0);
    for (int ready = 0, reads = 0; ready < kWriters; ++reads) {
      ASSERT_LT(reads, 100000) << "a writer was never heard from";
      DWORD ack[2];
      ASSERT_TRUE(readAck(ack));
      if (ack[1] >= round * kRoundSpan && ++heard[ack[0]] == kAcksBeforeKill) ++ready;
    }
    for (pid_t pid : writers) kill(pid, SIGKILL);
    for (pid_t pid : writers) {
      int status = 0;
      ASSERT_EQ(pid, waitpid(pid, &status, 0));
      ASSERT_TRUE(WIFSIGNALED(status)) << "a writer failed before it was killed";
    }
  }
  close(acks[1]);
  for (DWORD ack[2]; readAck(ack);) {
  }
  close(acks[0]);

  CRegKey key = CreateKey(u"Writers");
  ASSERT_EQ(kOk, key.SetDWORDValue(u"Last", 1));
  std::vector<std::string> temps;
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".tmp") != std::string::npos) temps.push_back(name);
  }
  EXPECT_EQ(std::vector<std::string>{}, temps);

  ForgetLoadedHives();
  ASSERT_EQ(kOk, key.Open(HKEY_CURRENT_USER, u"Writers", KEY_READ));
  for (DWORD w = 0; w < kWriters; ++w) {
    const WCHAR name[] = {u'W', static_cast<WCHAR>(u'0' + w), u'\0'};
    DWORD value = 0;
    ASSERT_EQ(kOk, key.QueryDWORDValue(name, value)) << w;
    EXPECT_GE(value, acked[w]) << w;
  }
}

TEST_F(HiveFileTest, FolderIsPrivateAndCreatedOnFirstWrite) {
  const std::filesystem::path folder = folder_ / "config" / "registry";
  UseFolder(folder);
  HKEY key = nullptr;
  EXPECT_EQ(kNotFound, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"x", 0, KEY_READ, &key));
  EXPECT_FALSE(std::filesystem::exists(folder)) << "reading creates nothing";
  CRegKey created;
  ASSERT_EQ(kOk, created.Create(HKEY_LOCAL_MACHINE, u"System"));
  for (const std::filesystem::path& p : {folder, folder.parent_path()}) {
    struct stat st;
    ASSERT_EQ(0, stat(p.c_str(), &st));
    EXPECT_EQ(0700u, st.st_mode & 0777u) << p;
  }
  struct stat st;
  ASSERT_EQ(0, stat((folder / "HKLM.hive").c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777u);
}

TEST_F(HiveFileTest, AWriteThatFailsChangesNothing) {
  // The temporary file cannot be made: the change is refused and forgotten, the hive file stays.
  CRegKey key = CreateKey(u"Software");
  const std::string before = ReadFile(HivePath());
  const std::filesystem::path temp = HivePath().string() + ".tmp" + std::to_string(getpid());
  ASSERT_TRUE(std::filesystem::create_directory(temp));
  EXPECT_EQ(ERROR_CANTWRITE, key.SetDWORDValue(u"x", 1));
  EXPECT_EQ(kNotFound, RegQueryValueExW(key, u"x", nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(ERROR_CANTWRITE, RegDeleteKeyW(HKEY_CURRENT_USER, u"Software"));
  EXPECT_EQ((std::vector<std::u16string>{u"Software"}), SubKeyNames(HKEY_CURRENT_USER));
  EXPECT_EQ(before, ReadFile(HivePath()));
  std::filesystem::remove(temp);
  key.Close();

  // The folder cannot be made: reads see an empty hive, writes are refused.
  WriteFile(folder_ / "file", "not a folder");
  UseFolder(folder_ / "file" / "registry");
  EXPECT_EQ(ERROR_CANTWRITE, key.Create(HKEY_CURRENT_USER, u"Software"));
  EXPECT_EQ(kNotFound, key.Open(HKEY_CURRENT_USER, u"Software"));
  EXPECT_EQ(ERROR_CANTWRITE, CRegKey(HKEY_CURRENT_USER).SetDWORDValue(u"x", 1));
  EXPECT_EQ(kNotFound, RegQueryValueExW(HKEY_CURRENT_USER, u"x", nullptr, nullptr, nullptr, nullptr));
}

TEST_F(HiveFileTest, RootFolderComesFromTheEnvironment) {
  struct Case {
    const char* korvel;
    const char* xdg;
    const char* home;
    std::string root;
  };
  const std::vector<Case> cases = {
      {"/reg", "/cfg", "/home/u", "/reg"},
      {nullptr, "/cfg", "/home/u", "/cfg/korvel/registry"},
      {"", "relative", "/home/u", "/home/u/.config/korvel/registry"},
  };
  const std::string savedHome = getenv("HOME") != nullptr ? getenv("HOME") : "";
  const char* xdg = getenv("XDG_CONFIG_HOME");
  const std::string savedXdg = xdg != nullptr ? xdg : "";
  for (const Case& c : cases) {
    auto set = [](const char* name, const char* value) {
      if (value != nullptr)
        setenv(name, value, 1);
      else
        unsetenv(name);
    };
    set("KORVEL_REGISTRY_DIR", c.korvel);
    set("XDG_CONFIG_HOME", c.xdg);
    set("HOME", c.home);
    ResetForTests();
    EXPECT_EQ(c.root, RootDirectory());
  }
  setenv("HOME", savedHome.c_str(), 1);
  if (xdg != nullptr)
    setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace korvel::registry::testing
