#pragma once
// The refusal tests that must name real system folders ("/", "/usr", the home folder) ask in a forked
// copy of the test process that, when the tests run as root, has first become the test server's user
// (nobody without it): should the guard ever let a request through, the file system refuses it in turn
// and the machine keeps its folders. The copy answers in text, for the test to compare.
#include <functional>
#include <string>

#include <cstdio>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zr::test {

inline std::string AnswerWithoutRoot(const std::function<std::string()>& ask) {
    uid_t uid = 65534;
    gid_t gid = 65534;
    if (const passwd* own = ::getpwnam("zarumi-test")) {
        uid = own->pw_uid;
        gid = own->pw_gid;
    }
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return "no pipe";
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid < 0)
        return "no fork";
    if (pid == 0) {
        ::close(pipeFds[0]);
        const bool dropped = ::geteuid() != 0 || (::setgroups(0, nullptr) == 0 && ::setresgid(gid, gid, gid) == 0 &&
                                                  ::setresuid(uid, uid, uid) == 0);
        const std::string answer = dropped ? ask() : std::string("still root");
        for (std::size_t at = 0; at < answer.size();) {
            const ssize_t n = ::write(pipeFds[1], answer.data() + at, answer.size() - at);
            if (n <= 0)
                break;
            at += static_cast<std::size_t>(n);
        }
        ::_exit(0);   // nothing of the test binary's own ending runs in the copy
    }
    ::close(pipeFds[1]);
    std::string answer;
    char chunk[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], chunk, sizeof chunk)) > 0;)
        answer.append(chunk, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        answer += " (the asking copy died)";
    return answer;
}

} // namespace zr::test
