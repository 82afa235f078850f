// Stands in for the external mail program in tests: records its arguments, the
// job file it finds (bytes and mode) and when it ran, then exits with the code
// the test chose. Built as a program (not a script) so argument 0 is recorded as given.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

std::string Env(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value ? value : fallback;
}

long long NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void CopyJobFile(const std::string& jobPath, const std::string& recordDir)
{
    struct stat info {};
    std::ofstream mode(recordDir + "/jobmode.txt");
    if (lstat(jobPath.c_str(), &info) != 0) {
        mode << "missing";
        return;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%o", unsigned(info.st_mode & 07777));
    mode << text;
    std::ifstream in(jobPath, std::ios::binary);
    std::ofstream out(recordDir + "/job.bin", std::ios::binary);
    out << in.rdbuf();
}

// What the starter handed over: the job file read from the inherited
// descriptor, and the folder made for the mail's files ("none" without one).
void CopyHandOver(const std::string& recordDir)
{
    const char* jobFd = std::getenv("OSTRIK_MAIL_JOB_FD");
    if (jobFd != nullptr && *jobFd != '\0') {
        std::ofstream out(recordDir + "/handed-job.bin", std::ios::binary);
        char buffer[4096];
        off_t offset = 0;
        for (ssize_t n; (n = pread(std::atoi(jobFd), buffer, sizeof buffer, offset)) > 0; offset += n)
            out.write(buffer, n);
    }
    const char* filesFd = std::getenv("OSTRIK_MAIL_FILES_FD");
    struct stat info {};
    const bool open =
        filesFd != nullptr && *filesFd != '\0' && fstat(std::atoi(filesFd), &info) == 0 && S_ISDIR(info.st_mode);
    std::ofstream(recordDir + "/files-folder.txt") << (open ? Env("OSTRIK_MAIL_FILES_FOLDER", "") : "none");
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string recordDir = Env("FAKE_QUILLARY_DIR", ".");
    {
        std::ofstream log(recordDir + "/runs.log", std::ios::app);
        log << "start " << NowNs() << "\n";
    }
    {
        std::ofstream args(recordDir + "/args.txt", std::ios::binary);
        for (int i = 0; i < argc; ++i) args << argv[i] << '\n';
    }
    const std::string folder = Env("OSTRIK_DATA_DIR", ".") + "/Temp Data/maildata/";
    const std::string mode = argc > 1 ? argv[1] : "";
    CopyJobFile(folder + (mode == "MAIN" ? "emaildatafileforMain" : "emaildatafile"), recordDir);
    CopyHandOver(recordDir);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(Env("FAKE_QUILLARY_SLEEP_MS", "0").c_str())));
    {
        std::ofstream log(recordDir + "/runs.log", std::ios::app);
        log << "end " << NowNs() << "\n";
    }
    return std::atoi(Env("FAKE_QUILLARY_EXIT", "1").c_str());
}
