/*
 * Test helpers that build paths under the build's configured directories, make throwaway
 * directories and read or write whole files. They also run a content generator through the shell
 * and keep its combined output and exit code, and let a resource system read from several roots.
 * LogCapture adds a sink to the debug system for its lifetime, creating that system when none
 * exists. UsersRights drops the calling thread's file-permission override capabilities and
 * restores the saved set on destruction.
 */
#include "support/TestSupport.h"

#include "engine/resources/ResourceSystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

std::string testDataPath(const std::string& relative)
{
    // An empty relative path gives the root itself with no trailing slash; "maps/a" gives the root
    // plus "/maps/a".
    return relative.empty() ? std::string(GLOAM_TESTDATA_DIR)
                            : std::string(GLOAM_TESTDATA_DIR) + "/" + relative;
}

std::string gameDataPath(const std::string& relative)
{
    return relative.empty() ? std::string(GLOAM_DATA_DIR) : std::string(GLOAM_DATA_DIR) + "/" + relative;
}

std::string generatedTestDataPath(const std::string& relative)
{
    std::string root = std::string(GLOAM_GENERATED_DIR) + "/testdata";
    return relative.empty() ? root : root + "/" + relative;
}

std::string generatedDataPath(const std::string& relative)
{
    std::string root = std::string(GLOAM_GENERATED_DIR) + "/data";
    return relative.empty() ? root : root + "/" + relative;
}

void setResourceRoots(ResourceSystem& resources, const std::vector<std::string>& roots)
{
    // The roots must not be empty: the first one is the base directory.
    resources.setBaseDirectory(roots.front());
    // The lambda holds its own copy of the roots, so the caller's vector may go away. The first
    // root where the file opens wins; when none does, it returns false and leaves out unchanged.
    resources.setFileReader([roots](const std::string& name, std::vector<uint8_t>& out) {
        for (const std::string& root : roots) {
            std::ifstream in(root + "/" + name, std::ios::binary);
            if (in) {
                out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                return true;
            }
        }
        return false;
    });
}

void useGameData(ResourceSystem& resources)
{
    setResourceRoots(resources, {gameDataPath(), generatedDataPath()});
}

TempDir::TempDir()
{
    // The process id plus a counter shared by all threads names each object apart, as "1234-0"
    // then "1234-1". remove_all clears what an earlier process with the same id left behind.
    static std::atomic<int> counter{0};
    m_path = std::filesystem::path(GLOAM_BINARY_DIR) / "test-tmp" /
             (std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
}

TempDir::~TempDir()
{
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

void TempDir::write(const std::string& relative, const std::string& contents) const
{
    std::filesystem::path p = m_path / relative;
    // Parent directories are made first, so nested relative names such as "a/b.txt" work.
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << contents;
}

std::vector<uint8_t> readFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

ToolRun runGenerator(const std::string& tool, const TempDir& dir, const std::string& descriptionName,
                     const std::string& description)
{
    dir.write(descriptionName, description);
    // The quotes keep paths with spaces intact in the shell, and 2>&1 sends stderr into the
    // captured output.
    std::string command = std::string(GLOAM_BINARY_DIR) + "/tools/" + tool + " '" +
                          dir.file(descriptionName) + "' '" + dir.file("out") + "' 2>&1";
    ToolRun run;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return run;
    }
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        run.output.append(buffer, n);
    }
    int status = pclose(pipe);
    // A tool ended by a signal reports -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

LogCapture::LogCapture()
{
    // A DebugSystem made here is held in m_owned. Members are destroyed after the destructor body,
    // so the sink is removed before that system goes.
    if (!DebugSystem::instance()) {
        m_owned = std::make_unique<DebugSystem>();
    }
    m_sink = DebugSystem::get().addSink([this](int level, const std::string& text) {
        m_lines.push_back({level, text});
    });
}

LogCapture::~LogCapture()
{
    if (DebugSystem::instance()) {
        DebugSystem::get().removeSink(m_sink);
    }
}

bool LogCapture::contains(const std::string& fragment, int level) const
{
    for (const auto& l : m_lines) {
        // A negative level matches lines of every level.
        if ((level < 0 || l.level == level) && l.text.find(fragment) != std::string::npos) {
            return true;
        }
    }
    return false;
}

size_t LogCapture::count(int level) const
{
    size_t n = 0;
    for (const auto& l : m_lines) {
        n += (l.level == level) ? 1 : 0;
    }
    return n;
}

LaunchOptions headlessOptions(const TempDir& user)
{
    LaunchOptions options;
    options.headless = true;
    options.dataDir = gameDataPath();
    options.userDir = user.path().string();
    return options;
}

UsersRights::UsersRights()
{
    // Version 3 of the capability interface uses two data words, and m_saved holds both.
    static_assert(sizeof(m_saved) == 2 * sizeof(__user_cap_data_struct));
    __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
    auto* saved = reinterpret_cast<__user_cap_data_struct*>(m_saved);
    syscall(SYS_capget, &head, saved);
    __user_cap_data_struct less[2] = {saved[0], saved[1]};
    // Only the effective bits go, in the first word, which holds capabilities below 32. The
    // permitted set stays, so the destructor can raise them again.
    less[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    EXPECT_EQ(syscall(SYS_capset, &head, less), 0) << std::strerror(errno);
}

UsersRights::~UsersRights()
{
    __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
    // This puts back the sets saved by the constructor.
    syscall(SYS_capset, &head, reinterpret_cast<__user_cap_data_struct*>(m_saved));
}
