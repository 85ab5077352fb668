// Storing a parameter file by path: the new content is written beside the old file and takes its place,
// with its mode, only when complete. A full disk, a folder that takes no new file or a failing format
// leave the old file byte for byte and nothing else in the folder, with a file error in the report that
// names the user's file; a killed write leaves nothing after the next one. A new file in the user's
// personal folder is the user's alone.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "ExchangeFileTestSupport.h"
#include "dtm/vantra/exchange/DcfParameterFile.h"
#include "dtm/vantra/exchange/ExchangeReport.h"
#include "dtm/vantra/exchange/ObjectDictionary.h"
#include "dtm/vantra/exchange/VtcParameterFile.h"
#include "dtm/vantra/exchange/XdcParameterFile.h"
#include "platform/archive/DiskFile.h"

using namespace korvel::testing;

namespace {

// A file of any format whose disk files have only `space` bytes of room.
template <class File>
class OnAFullDisk : public File {
 public:
  ULONGLONG space = ~0ULL;

 protected:
  void PrepareDiskFile(CDiskFile& file) override { file.SetSpaceLimit(space); }
};

// A format whose writer is killed once the new file holds its content, before it takes the target's name.
template <class File>
class KilledWhileStoring : public File {
 public:
  int WriteToFile(CParameterProcessBase* process, CFile* file, RunningFlag* running) override {
    File::WriteToFile(process, file, running);
    ::kill(::getpid(), SIGKILL);
    return 0;
  }
};

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

std::size_t FilesIn(const std::string& folder) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// Each format with a document to store: a new DCF, the XDC skeleton and a reduced vtc description.
struct Format {
  const char* name;
  std::function<std::unique_ptr<CParameterFile>(ULONGLONG space)> make;
};

const Format kFormats[] = {
    {"dcf",
     [](ULONGLONG space) {
       auto file = std::make_unique<OnAFullDisk<CDcfParameterFile>>();
       file->space = space;
       CFileInfo info;
       CToolInfos tool;
       CDeviceCommissioning commissioning;
       CComments comments;
       CDeviceInfo device;
       CDummyUsage dummy;
       CObjectDictionary dictionary;
       file->BuildNewFile(&info, &tool, &commissioning, &comments, &device, &dummy, &dictionary, nullptr);
       return std::unique_ptr<CParameterFile>(std::move(file));
     }},
    {"xdc",
     [](ULONGLONG space) {
       auto file = std::make_unique<OnAFullDisk<CXdcParameterFile>>();
       file->space = space;
       file->LoadSkeleton(nullptr);
       return std::unique_ptr<CParameterFile>(std::move(file));
     }},
    {"vtc",
     [](ULONGLONG space) {
       auto file = std::make_unique<OnAFullDisk<CVtcParameterFile>>();
       file->space = space;
       LoadBytes(*file, ReadFile(DataFile("vantra_like.xdd")));
       return std::unique_ptr<CParameterFile>(std::move(file));
     }},
};

}  // namespace

TEST(FileStore, AFailedWriteLeavesTheOldFileAndAWholeOneReplacesIt) {
  for (const Format& format : kFormats) {
    SCOPED_TRACE(format.name);
    TempFolder folder;
    const std::string target = folder.Write(std::string("stored.") + format.name, "the old file\r\nbyte for byte\x80");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    const CStdStr<WCHAR> path(korvel::text::Utf8ToUtf16(target));
    for (const ULONGLONG space : {0ULL, 10ULL, 1000ULL}) {
      SCOPED_TRACE(space);
      CParameterExportImportReportHandling report;
      std::unique_ptr<CParameterFile> file = format.make(space);
      file->SetReportHandling(&report);
      EXPECT_EQ(file->Write(nullptr, path, nullptr), 0);
      EXPECT_EQ(ReadFile(target), "the old file\r\nbyte for byte\x80");
      EXPECT_EQ(FilesIn(folder.Path()), 1u);
      ASSERT_NE(report.GetFileError(), nullptr);
      EXPECT_EQ(report.GetFileError()->kind, 2);
      EXPECT_EQ(Narrow(report.GetFileError()->description), "Error Storing File");
      // The user's file is named, never the new file the content went into first.
      EXPECT_EQ(Narrow(report.GetFileError()->fileName), target);
    }
    std::unique_ptr<CParameterFile> file = format.make(~0ULL);
    ASSERT_EQ(file->Write(nullptr, path, nullptr), 1);
    const std::string written = ReadFile(target);
    EXPECT_EQ(written, StoreBytes(*file));
    EXPECT_EQ(ModeOf(target), 0640u);
    EXPECT_EQ(FilesIn(folder.Path()), 1u);
    // Read by path, the file is what was written.
    std::unique_ptr<CParameterFile> reread = format.make(~0ULL);
    ASSERT_EQ(reread->Read(nullptr, path, nullptr), 1);
    EXPECT_EQ(StoreBytes(*reread), written);
  }
}

TEST(FileStore, AFolderThatTakesNoNewFileFailsTheWrite) {
  TempFolder folder;
  const std::string target = folder.Write("old.dcf", "old");
  CParameterExportImportReportHandling report;
  std::unique_ptr<CParameterFile> file = kFormats[0].make(~0ULL);
  file->SetReportHandling(&report);
  // A folder that does not exist takes no file.
  EXPECT_EQ(file->Write(nullptr, korvel::text::Utf8ToUtf16(folder.File("missing/new.dcf")), nullptr), 0);
  ASSERT_NE(report.GetFileError(), nullptr);
  EXPECT_EQ(Narrow(report.GetFileError()->description), "Failed Creating File");
  // Without write permission on the folder (the superuser has it anyway).
  if (::geteuid() != 0) {
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0555), 0);
    EXPECT_EQ(file->Write(nullptr, korvel::text::Utf8ToUtf16(target), nullptr), 0);
    ::chmod(folder.Path().c_str(), 0755);
    EXPECT_EQ(ReadFile(target), "old");
  }
  // Reading a path that is not there reports the file error of reading.
  CParameterExportImportReportHandling readReport;
  CDcfParameterFile reader;
  reader.SetReportHandling(&readReport);
  EXPECT_EQ(reader.Read(nullptr, korvel::text::Utf8ToUtf16(folder.File("none.dcf")), nullptr), 0);
  ASSERT_NE(readReport.GetFileError(), nullptr);
  EXPECT_EQ(readReport.GetFileError()->kind, 1);
  EXPECT_EQ(Narrow(readReport.GetFileError()->description), "Failed Opening File");
}

TEST(FileStore, AKilledExportLeavesNothingAfterTheNextOne) {
  TempFolder folder;
  const std::string target = folder.Write("params.vtc", "the old file");
  const CStdStr<WCHAR> path(korvel::text::Utf8ToUtf16(target));
  const std::string description = ReadFile(DataFile("vantra_like.xdd"));
  for (int round = 0; round < 2; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      KilledWhileStoring<CVtcParameterFile> file;
      LoadBytes(file, description);
      file.Write(nullptr, path, nullptr);
      ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadFile(target), "the old file");
    EXPECT_EQ(FilesIn(folder.Path()), 2u) << "the killed export's new file, until the next export";
  }
  CVtcParameterFile file;
  LoadBytes(file, description);
  ASSERT_EQ(file.Write(nullptr, path, nullptr), 1);
  EXPECT_EQ(ReadFile(target), StoreBytes(file));
  EXPECT_EQ(FilesIn(folder.Path()), 1u);
}

TEST(FileStore, ANewFileInThePersonalFolderIsTheUsersAlone) {
  TempFolder home;
  const std::string chosen = home.File("shared");
  ASSERT_TRUE(std::filesystem::create_directory(chosen));
  const char* saved = std::getenv("HOME");
  const std::string savedHome = saved != nullptr ? saved : "";
  ::setenv("HOME", home.Path().c_str(), 1);
  const mode_t mask = ::umask(022);
  const struct {
    std::string target;
    mode_t mode;
  } rows[] = {{home.File("params.dcf"), 0600}, {chosen + "/params.dcf", 0644}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.target);
    std::unique_ptr<CParameterFile> file = kFormats[0].make(~0ULL);
    ASSERT_EQ(file->Write(nullptr, korvel::text::Utf8ToUtf16(row.target), nullptr), 1);
    EXPECT_EQ(ModeOf(row.target), row.mode);
  }
  ::umask(mask);
  if (saved != nullptr) {
    ::setenv("HOME", savedHome.c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
}
