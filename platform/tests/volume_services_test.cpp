/*
 * Runs the share URL parser and the mount line reader on tables of good and bad text, and the
 * Linux mount service against shell scripts that take the place of mount.cifs. The mount tests
 * write a script into a temporary directory, make it executable and register it as the fixed path
 * "mount_cifs" before asking for a mount. What the script leaves on disk is the evidence: its
 * arguments and credentials in one test, the mere fact that it ran in the other. The fixed path is
 * shared by the process, so both tests reset it when they are done with it.
 */
#include "platform/fixed_paths.h"
#include "platform/volumes/mount_line.h"
#include "platform/volumes/smb_url.h"
#include "platform/volumes/volume_services.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

TEST(SmbUrl, PartsOfAShareUrl) {
    // "%20" and "%23" decode to a blank and "#", so the share comes out as the server's name for
    // it, not as the URL spells it.
    auto share = platform::parseSmbUrl("smb://10.0.0.5/My%20Share%231");
    ASSERT_TRUE(share);
    EXPECT_EQ(share->host, "10.0.0.5");
    EXPECT_EQ(share->share, "My Share#1");
    // In turn: no share, no host, another scheme, an encoded "/" inside the share, an escape cut
    // short, then control characters, encoded in the share and raw in the host.
    for (const char* bad : {"smb://10.0.0.5/", "smb:///Media", "http://h/Media", "smb://h/a%2Fb", "smb://h/a%2",
                            "smb://h/a%0Ab", "smb://h/a%0D", "smb://h/a%00", "smb://h/a%09b", "smb://h\n/a"})
        EXPECT_FALSE(platform::parseSmbUrl(bad)) << bad;
    // Trailing slashes are dropped before the last component is taken, which leaves nothing of "/"
    // alone.
    EXPECT_EQ(platform::lastPathComponent("/Volumes/Media/"), "Media");
    EXPECT_EQ(platform::lastPathComponent("/"), "");
}

// Both line forms, read by field from their known ends, so that blanks, " ("
// and " on " inside names keep the names whole.
TEST(MountLine, BothLineFormsAreReadByField) {
    const struct {
        const char* line;
        const char* source;
        const char* path;
        const char* type;
        const char* options;
    } cases[] = {
        {"//10.0.0.5/My Share on /Volumes/My Share type cifs (rw,username=jo,domain=DOM)",
         "//DOM;jo@10.0.0.5/My Share", "/Volumes/My Share", "cifs", "rw,username=jo,domain=DOM"},
        {"//10.0.0.5/Media on /Volumes/Media type smb3 (rw,username=jo)", "//jo@10.0.0.5/Media", "/Volumes/Media",
         "smb3", "rw,username=jo"},
        {"x on /tmp/a type b type tmpfs (rw)", "x", "/tmp/a type b", "tmpfs", "rw"},
        {"//jo@10.0.0.5/Media on /Volumes/Media (smbfs, nodev)", "//jo@10.0.0.5/Media", "/Volumes/Media", "smbfs",
         "nodev"},
        {"map auto_home on /System/Volumes/Data/home (autofs, automounted)", "map auto_home",
         "/System/Volumes/Data/home", "autofs", "automounted"},
        {"/dev/disk1s1 on / (apfs)", "/dev/disk1s1", "/", "apfs", ""},
        {"//jo@10.0.0.5/Media (old) on /Volumes/Media (old) (smbfs, nodev, mounted by jo)",
         "//jo@10.0.0.5/Media (old)", "/Volumes/Media (old)", "smbfs", "nodev, mounted by jo"},
        {"//jo@10.0.0.5/Songs on tape on /Volumes/Songs on tape (smbfs, nodev)", "//jo@10.0.0.5/Songs on tape",
         "/Volumes/Songs on tape", "smbfs", "nodev"},
        {"//10.0.0.5/a on b (old) on /mnt/a on b (old) type cifs (rw,username=jo)", "//jo@10.0.0.5/a on b (old)",
         "/mnt/a on b (old)", "cifs", "rw,username=jo"},
    };
    for (const auto& c : cases) {
        const auto fields = platform::readMountLine(c.line);
        // Stops at the first line that is not read, since the checks below dereference the result.
        ASSERT_TRUE(fields) << c.line;
        EXPECT_EQ(fields->source, c.source) << c.line;
        EXPECT_EQ(fields->path, c.path) << c.line;
        EXPECT_EQ(fields->type, c.type) << c.line;
        EXPECT_EQ(fields->options, c.options) << c.line;
    }
    // These lack a bracketed end, a type of one word, a source before " on /", or a path that
    // starts with "/".
    for (const char* other : {"no mount here", "", ")", " ()", "x on /y", "x on /y (two words)", "on /y (apfs)",
                              "//10.0.0.5/Media on Volumes (smbfs)"})
        EXPECT_FALSE(platform::readMountLine(other)) << other;
}

// The Linux mount hands the credentials over in an owner-only file that is
// gone afterwards; the password is never on the tool's argument list.
TEST(LinuxVolumeServices, MountCifsGetsTheCredentialsInAPrivateFile) {
    testing_support::TempDir dir;
    const std::string record = dir.file("record");
    const std::string tool = dir.file("mount.cifs");
    // The service calls the tool as "SOURCE DIRECTORY -o OPTIONS", so $4 is the option list. The
    // script strips "credentials=" from its front and cuts at the first comma to get the file's
    // path. It then records the arguments, the file's mode, its content and its path, in the order
    // in which the lines are read back below. The file has to be inspected here, while the tool
    // runs, because it is gone once the mount returns.
    std::ofstream(tool) << "#!/bin/sh\n"
                        << "echo \"$@\" > " << record << "\n"
                        << "cred=${4#credentials=}; cred=${cred%%,*}\n"
                        << "stat -c %a \"$cred\" >> " << record << "\n"
                        << "cat \"$cred\" >> " << record << "\n"
                        << "echo \"$cred\" >> " << record << "\n";
    fs::permissions(tool, fs::perms::owner_all);
    platform::setFixedPath("mount_cifs", tool);
    platform::setVolumeServices(nullptr);

    platform::NetMountRequest request;
    request.url = "smb://10.0.0.5/My%20Share";
    request.mountDirectory = dir.path();
    // The literal is DOM\jo; the service has to split it at the backslash into the separate
    // "username=jo" and "domain=DOM" lines checked below.
    request.user = "DOM\\jo";
    request.password = "pa ss";
    const platform::NetMountResult result = platform::volumeServices()->mountURLSync(request);
    platform::setFixedPath("mount_cifs", "");

    EXPECT_EQ(result.status, 0);
    // The mount point is the request's directory plus the decoded share name, with a blank and not
    // "%20".
    EXPECT_EQ(result.mountPaths, std::vector<std::string>{dir.file("My Share")});
    std::ifstream in(record);
    std::string args, mode, user, password, domain, credentials;
    std::getline(in, args);
    std::getline(in, mode);
    std::getline(in, user);
    std::getline(in, password);
    std::getline(in, domain);
    std::getline(in, credentials);
    EXPECT_EQ(args.find("pa ss"), std::string::npos);
    // A result of 0 from rfind with start 0 means that the arguments begin with this text.
    EXPECT_EQ(args.rfind("//10.0.0.5/My Share " + dir.file("My Share") + " -o credentials=", 0), 0u) << args;
    EXPECT_NE(args.find(",soft"), std::string::npos);
    EXPECT_EQ(mode, "600");
    EXPECT_EQ(user, "username=jo");
    EXPECT_EQ(password, "password=pa ss");
    EXPECT_EQ(domain, "domain=DOM");
    // The path comes from the script's last line, so this looks at the very file that the tool was
    // given.
    EXPECT_FALSE(fs::exists(credentials));
}

// A user name or password that an owner-only credentials file cannot carry
// (a line break would start a line of its own) is refused before the tool runs.
TEST(LinuxVolumeServices, CredentialsWithALineBreakAreRefused) {
    testing_support::TempDir dir;
    const std::string ran = dir.file("ran");
    const std::string tool = dir.file("mount.cifs");
    // The script's one effect is to create this file, so its absence after a mount shows that the
    // tool was not started.
    std::ofstream(tool) << "#!/bin/sh\ntouch " << ran << "\n";
    fs::permissions(tool, fs::perms::owner_all);
    platform::setFixedPath("mount_cifs", tool);
    platform::setVolumeServices(nullptr);
    // A line feed that would add a second username line, a carriage return in the user name, and a
    // NUL in the password. The last needs the explicit length 3, because a string built from the
    // bare literal would end at "p".
    for (const auto& [user, password] : std::vector<std::pair<std::string, std::string>>{
             {"jo", "pw\nusername=root"}, {"jo\rx", "pw"}, {"jo", std::string("p\0w", 3)}}) {
        platform::NetMountRequest request;
        request.url = "smb://10.0.0.5/Media";
        request.mountDirectory = dir.path();
        request.user = user;
        request.password = password;
        EXPECT_NE(platform::volumeServices()->mountURLSync(request).status, 0);
        EXPECT_FALSE(fs::exists(ran));
        // The refusal also has to come before a mount directory for the share is left behind.
        EXPECT_FALSE(fs::exists(dir.file("Media")));
    }
    platform::setFixedPath("mount_cifs", "");
}

}  // namespace
