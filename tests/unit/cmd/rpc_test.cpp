// The AUR's RPC: request URLs, reading answers (hostile ones included),
// curl's command line and failures through a recording runner, and what to
// clone for a name.
#include "cmd/rpc.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cmd::rpc::Found;
using cmd::rpc::Package;

// The base is stored without a slash at the end because the request and clone URLs add their own.
// The scheme is put in lower case, while the host and the path keep their spelling. A query, a
// fragment, a space or a control character is refused, since a path added after it would not give
// a usable URL.
TEST(Rpc, BaseUrlFromTheEnvironment) {
    struct Case {
        // nullptr stands for a variable that is not set, which gives the same default as an empty
        // one.
        const char* env;
        const char* base;  // nullptr: an error
    };
    const Case cases[] = {
        {nullptr, "https://aur.archlinux.org"},
        {"", "https://aur.archlinux.org"},
        {"https://aur.example.org/", "https://aur.example.org"},
        {"http://127.0.0.1:8080//", "http://127.0.0.1:8080"},
        {"HTTPS://Mirror.example/aur/", "https://Mirror.example/aur"},
        {"ftp://aur.example.org", nullptr},
        {"file:///srv/aur", nullptr},
        {"aur.example.org", nullptr},
        {"https://", nullptr},
        {"https:///path", nullptr},
        {"https://a b", nullptr},
        {"https://x/?q=1", nullptr},
        {"https://x/#f", nullptr},
        {"https://x\x1b[2J", nullptr},
    };
    for (const auto& c : cases) {
        const auto r = cmd::rpc::aurBase(c.env);
        const std::string shown = c.env ? c.env : "(unset)";
        if (c.base) {
            EXPECT_FALSE(r.error) << shown << ": " << *r.error;
            EXPECT_EQ(r.value, c.base) << shown;
        } else {
            // Fatal, because the lines below dereference the error.
            ASSERT_TRUE(r.error) << shown;
            EXPECT_EQ(r.error->rfind("VELK_AUR_URL is not an http:// or https:// URL: \"", 0), 0u)
                << *r.error;
            // The message quotes the refused value, and a raw escape character in it would act on
            // the user's terminal.
            EXPECT_EQ(r.error->find('\x1b'), std::string::npos) << "quoted: " << *r.error;
        }
    }
    EXPECT_EQ(cmd::rpc::cloneUrl("https://aur.archlinux.org", "yay"),
              "https://aur.archlinux.org/yay");
}

TEST(Rpc, InfoUrlsEncodeNamesAndStayShort) {
    const std::string b = "https://aur.archlinux.org";
    EXPECT_TRUE(cmd::rpc::infoUrls(b, {}).empty());
    // A name given twice is asked once. The plus sign has to be encoded because a server may read
    // it as a space in a query; the brackets of arg[] stay as they are.
    EXPECT_EQ(cmd::rpc::infoUrls(b, {"gtk+", "a@b", "x", "gtk+"}),
              std::vector<std::string>{b + "/rpc/v5/info?arg[]=gtk%2B&arg[]=a%40b&arg[]=x"});
    // Unencoded, the "&x=1" would end the name and become a parameter of its own.
    EXPECT_EQ(cmd::rpc::providesUrl(b, "libfoo.so&x=1"),
              b + "/rpc/v5/search/libfoo.so%26x%3D1?by=provides");

    // Many names: every one asked once, in order, no URL at the limit.
    std::vector<std::string> names;
    for (int i = 0; i < 600; ++i) names.push_back("package-number-" + std::to_string(i));
    // Far longer than the other names and placed last: it cannot share a URL, yet it must still be
    // asked, in a URL of its own.
    names.push_back(std::string(5000, 'l'));
    const auto urls = cmd::rpc::infoUrls(b, names);
    ASSERT_GT(urls.size(), 2u);
    std::string joined;
    for (const auto& u : urls) {
        EXPECT_EQ(u.rfind(b + "/rpc/v5/info?arg[]=", 0), 0u);
        // The last URL holds only the long name and is excused from the limit, as a single name
        // cannot be split.
        if (u != urls.back()) {
            EXPECT_LT(u.size(), cmd::rpc::kMaxUrl);
        }
        // Puts the query parts of all the URLs back together. Comparing the whole with the list of
        // names shows that none was lost, repeated or moved where one URL ends and the next
        // begins.
        joined += u.substr(u.find('?') + 1) + "&";
    }
    std::string expected;
    for (const auto& n : names) expected += "arg[]=" + n + "&";
    EXPECT_EQ(joined, expected);
    EXPECT_EQ(urls.back(), b + "/rpc/v5/info?arg[]=" + names.back());
}

// Wraps the given results in a complete info answer; an empty text gives an empty array. The
// resultcount stays 1 whatever is inside, and answers with none or two results are still read
// without error.
std::string info(const std::string& results) {
    return R"({"version":5,"type":"multiinfo","resultcount":1,"results":[)" + results + "]}";
}

TEST(Rpc, ReadsInfoAnswers) {
    const auto r = cmd::rpc::readInfo(info(
        R"({"ID":1,"Name":"nvidia-470xx-dkms","PackageBase":"nvidia-470xx-utils",
            "Version":"1:470.256.02-3","NumVotes":12,"Popularity":0.5,"OutOfDate":null,
            "Maintainer":null,"Depends":["dkms","nvidia-470xx-utils=470.256.02"],
            "MakeDepends":["linux-headers"],"Provides":["NVIDIA-MODULE"],"License":["custom"]},
           {"Name":"tiny","PackageBase":"tiny","Version":"1-1","CheckDepends":null,
            "Weird\u0000Key":{"deep":[1,2,3]}},
           {"Name":"kept","PackageBase":"kept","Version":"1-1","Maintainer":"someone",
            "OutOfDate":1767225600,"FirstSubmitted":1262304000})"));
    ASSERT_FALSE(r.error) << *r.error;
    ASSERT_EQ(r.value.size(), 3u);
    const Package& p = r.value[0];
    EXPECT_EQ(p.name, "nvidia-470xx-dkms");
    EXPECT_EQ(p.base, "nvidia-470xx-utils");
    EXPECT_EQ(p.version, "1:470.256.02-3");
    EXPECT_EQ(p.depends, (std::vector<std::string>{"dkms", "nvidia-470xx-utils=470.256.02"}));
    EXPECT_EQ(p.makeDepends, std::vector<std::string>{"linux-headers"});
    EXPECT_TRUE(p.checkDepends.empty());
    EXPECT_EQ(p.provides, std::vector<std::string>{"NVIDIA-MODULE"});
    const Package& t = r.value[1];
    EXPECT_EQ(t.name, "tiny");
    EXPECT_TRUE(t.depends.empty() && t.makeDepends.empty() && t.checkDepends.empty() &&
                t.provides.empty());
    // Maintainer null is an orphan; a missing field says nothing.
    EXPECT_TRUE(p.orphaned);
    EXPECT_FALSE(p.outOfDate || p.firstSubmitted);
    EXPECT_FALSE(t.orphaned || t.outOfDate || t.firstSubmitted);
    const Package& k = r.value[2];
    EXPECT_FALSE(k.orphaned);
    EXPECT_EQ(k.outOfDate, 1767225600);
    EXPECT_EQ(k.firstSubmitted, 1262304000);

    const auto none = cmd::rpc::readInfo(info(""));
    EXPECT_FALSE(none.error);
    EXPECT_TRUE(none.value.empty());

    // Texts are kept as sent; the caller quotes them.
    const auto raw = cmd::rpc::readInfo(
        info(R"({"Name":"x","PackageBase":"x","Version":"1\u001b[2J-1","Depends":["y\u0007"]})"));
    ASSERT_FALSE(raw.error) << *raw.error;
    EXPECT_EQ(raw.value[0].version, "1\x1b[2J-1");
    EXPECT_EQ(raw.value[0].depends, std::vector<std::string>{"y\a"});
}

// The second result has a number as "Depends", which a search answer lets pass because that field
// is not read there. In an info answer a "Depends" that is no array of strings is an error.
TEST(Rpc, ReadsSearchAnswers) {
    const auto r = cmd::rpc::readSearch(
        R"({"version":5,"type":"search","resultcount":2,"results":[
            {"Name":"libfoo-git","PackageBase":"libfoo-git","Version":"r12.abc-1"},
            {"Name":"libfoo-bin","PackageBase":"libfoo-bin","Version":"2.0-1","Depends":7}]})");
    ASSERT_FALSE(r.error) << *r.error;
    ASSERT_EQ(r.value.size(), 2u);
    EXPECT_EQ(r.value[1].name, "libfoo-bin");
    EXPECT_EQ(r.value[1].version, "2.0-1");
    // An info answer is not a search answer, nor the other way round.
    EXPECT_TRUE(cmd::rpc::readSearch(info("")).error);
    EXPECT_TRUE(cmd::rpc::readInfo(R"({"type":"search","results":[]})").error);
}

TEST(Rpc, MalformedAndHostileAnswersAreErrors) {
    const std::string good = R"("PackageBase":"x","Version":"1-1")";
    struct Case {
        std::string answer;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"", "malformed answer: not valid JSON at byte 1"},
        {"<html>502 Bad Gateway</html>", "malformed answer: not valid JSON at byte 1"},
        {info("") + "x", "malformed answer: not valid JSON at byte"},
        {R"({"type":"multiinfo","results":[)", "malformed answer: not valid JSON at byte"},
        {"[]", "malformed answer: not a JSON object"},
        {"null", "malformed answer: not a JSON object"},
        {R"({"results":[]})", "malformed answer: no \"type\""},
        {R"({"type":5,"results":[]})", "malformed answer: no \"type\""},
        {R"({"type":"multiinfo"})", "malformed answer: no \"results\" array"},
        {R"({"type":"multiinfo","results":{}})", "malformed answer: no \"results\" array"},
        {R"({"type":"multiinfo\u001b]0;x\u0007","results":[]})",
         R"(malformed answer: answer of type "multiinfo\x1b]0;x\a", not "multiinfo")"},
        {R"({"type":"error","error":"Too many package results."})",
         R"(the aur answered with an error: "Too many package results.")"},
        {R"({"type":"error","error":"\u001b[31mFAKE"})",
         R"(the aur answered with an error: "\x1b[31mFAKE")"},
        {R"({"type":"error","error":["x"]})", "the aur answered with an error: (no reason given)"},
        {info("7"), "malformed answer: result 1: not an object"},
        {info(R"({"PackageBase":"x","Version":"1-1"})"),
         R"(malformed answer: result 1: "Name" is missing or not a string)"},
        {info(R"({"Name":12345678901234567890123456789,)" + good + "}"),
         R"(malformed answer: result 1: "Name" is missing or not a string)"},
        {info(R"({"Name":"x","PackageBase":"x","Version":1e999})"),
         "malformed answer: not valid JSON at byte"},
        {info(R"({"Name":"x","PackageBase":"x","Version":-1})"),
         R"(malformed answer: result 1: "Version" is missing or not a string)"},
        {info(R"({"Name":"ok",)" + good + R"(},{"Name":"../etc",)" + good + "}"),
         R"(malformed answer: result 2: "Name" "../etc" is not a package name: must be a single path component)"},
        {info(R"({"Name":"x\u001b[2J",)" + good + "}"),
         R"(malformed answer: result 1: "Name" "x\x1b[2J" is not a package name: git would clone it into a directory of another name)"},
        {info(R"({"Name":"x","PackageBase":"b.git","Version":"1-1"})"),
         R"(malformed answer: result 1: "PackageBase" "b.git" is not a package name: git would clone it into a directory of another name)"},
        {info(R"({"Name":"x",)" + good + R"(,"Depends":"y"})"),
         R"(malformed answer: result 1: "Depends" is not an array of strings)"},
        {info(R"({"Name":"x",)" + good + R"(,"Provides":["y",null]})"),
         R"(malformed answer: result 1: "Provides" is not an array of strings)"},
        {info(R"({"Name":"x",)" + good + R"(,"Maintainer":7})"),
         R"(malformed answer: result 1: "Maintainer" is not a string or null)"},
        {info(R"({"Name":"x",)" + good + R"(,"OutOfDate":"2026-01-01"})"),
         R"(malformed answer: result 1: "OutOfDate" is not a whole number or null)"},
        {info(R"({"Name":"x",)" + good + R"(,"FirstSubmitted":1.5})"),
         R"(malformed answer: result 1: "FirstSubmitted" is not a whole number or null)"},
        {info(R"({"Name":"x\ud800",)" + good + "}"), "malformed answer: not valid JSON at byte"},
        {info("{\"Name\":\"x\xff\"," + good + "}"), "malformed answer: not valid JSON at byte"},
        {info("{\"Name\":\"x\xc0\xaf\"," + good + "}"), "malformed answer: not valid JSON at byte"},
        {std::string(100000, '[') + std::string(100000, ']'),
         "malformed answer: nested more than 16 levels deep"},
        {info(R"({"Name":"x",)" + good + R"(,"Extra":)" + std::string(20, '[') +
              std::string(20, ']') + "}"),
         "malformed answer: nested more than 16 levels deep"},
    };
    for (const auto& c : cases) {
        const auto r = cmd::rpc::readInfo(c.answer);
        ASSERT_TRUE(r.error) << c.answer.substr(0, 80);
        EXPECT_EQ(r.error->substr(0, c.error.size()), c.error) << c.answer.substr(0, 80);
        EXPECT_TRUE(r.value.empty());
    }
}

// A runner that answers from a table and records what it was asked.
struct FakeCurl {
    std::vector<std::vector<std::string>> calls;
    std::vector<sys::Split> answers;
    // The first call gets the first answer, the second call the second, and so on. A call beyond
    // the prepared answers makes at() throw, so a request too many cannot go unnoticed. The runner
    // points to this object, which must outlive it.
    sys::SplitRunner runner() {
        return
            [this](const std::string& program, const std::vector<std::string>& args, size_t limit) {
                EXPECT_EQ(program, "curl");
                // The size limit has to be passed on each call, since it is the runner that cuts
                // the output.
                EXPECT_EQ(limit, cmd::rpc::kMaxAnswer);
                calls.push_back(args);
                sys::Split s = answers.at(calls.size() - 1);
                return s;
            };
    }
};

// A curl that ran to its end. Tests for a signal or for cut output change the fields afterwards.
sys::Split exited(int code, std::string out, std::string err = "") {
    sys::Split s;
    s.outcome.kind = sys::Outcome::Kind::Exited;
    s.outcome.code = code;
    s.outcome.program = "curl";
    s.out = std::move(out);
    s.err = std::move(err);
    return s;
}

TEST(Rpc, AsksThroughCurl) {
    FakeCurl curl;
    std::vector<std::string> names;
    for (int i = 0; i < 400; ++i) names.push_back("p" + std::to_string(i) + std::string(10, 'x'));
    const std::string one = R"({"Name":"p0xxxxxxxxxx","PackageBase":"b","Version":"1-1"})";
    const std::string two = R"({"Name":"p399xxxxxxxxxx","PackageBase":"b","Version":"1-1"})";
    const auto urls = cmd::rpc::infoUrls("http://127.0.0.1:1234", names);
    ASSERT_EQ(urls.size(), 3u);
    curl.answers = {exited(0, info(one)), exited(0, info("")), exited(0, info(two))};
    const auto r = cmd::rpc::info("http://127.0.0.1:1234", names, curl.runner());
    ASSERT_FALSE(r.error) << *r.error;
    ASSERT_EQ(curl.calls.size(), 3u);
    ASSERT_EQ(r.value.size(), 2u);
    EXPECT_EQ(r.value[1].name, "p399xxxxxxxxxx");
    const auto& args = curl.calls[0];
    const auto& url = urls[0];
    EXPECT_EQ(args,
              (std::vector<std::string>{"-q", "-fsS", "--globoff", "--proto", "=http",
                                        "--connect-timeout", "30", "--speed-limit", "1024",
                                        "--speed-time", "30", "--max-time", "60", "--", url}));
    EXPECT_EQ(cmd::rpc::curlArgs("https://aur.archlinux.org/rpc/v5/search/x?by=provides")[4],
              "=https");
}

TEST(Rpc, CurlFailuresInOneLine) {
    const std::string base = "https://aur.archlinux.org";
    // Includes the quotation marks, because messages show the URL quoted.
    const std::string url = "\"https://aur.archlinux.org/rpc/v5/search/libfoo.so?by=provides\"";
    sys::Split missing;
    missing.outcome.kind = sys::Outcome::Kind::NotFound;
    missing.outcome.program = "curl";
    sys::Split cut = exited(0, "{\"type\":");
    // The exit status is 0 and the text is broken JSON. The expected message is about the size, so
    // the cut has to be checked before the answer is parsed.
    cut.outCut = true;
    sys::Split killed = exited(0, "");
    killed.outcome.kind = sys::Outcome::Kind::Signaled;
    // Signal 2 is SIGINT, shown as "interrupt".
    killed.outcome.code = 2;
    struct Case {
        sys::Split split;
        std::string error;
    };
    // When curl fails, the message uses the last line of its error output that is not blank,
    // without the "curl: " in front: of "first" and "curl: (22) ..." only the second is kept. A
    // line with control characters is quoted, and without any text the exit status is named. When
    // curl succeeds but the answer is bad, the message starts with the URL and not with "curl".
    const std::vector<Case> cases = {
        {missing, "curl " + url + " failed: exec: \"curl\": executable file not found in $PATH"},
        {exited(7, "",
                "curl: (7) Failed to connect to aur.archlinux.org port 443 after 3 ms: "
                "Couldn't connect to server\n"),
         "curl " + url +
             " failed: (7) Failed to connect to aur.archlinux.org port 443 after 3 ms: Couldn't "
             "connect to server"},
        {exited(22, "", "first\r\ncurl: (22) The requested URL returned error: 503\n\n"),
         "curl " + url + " failed: (22) The requested URL returned error: 503"},
        {exited(1, "", "curl: \x1b[2Jodd\n"), "curl " + url + " failed: \"\\x1b[2Jodd\""},
        {exited(28, ""), "curl " + url + " failed: exit status 28"},
        {killed, "curl " + url + " failed: signal: interrupt"},
        {cut, "curl " + url + ": the answer is larger than 8388608 bytes"},
        {exited(0, "<html>"), url + ": malformed answer: not valid JSON at byte 1"},
        {exited(0, R"({"type":"error","error":"Incorrect by field specified."})"),
         url + ": the aur answered with an error: \"Incorrect by field specified.\""},
    };
    for (const auto& c : cases) {
        FakeCurl curl;
        curl.answers = {c.split};
        const auto r = cmd::rpc::providers(base, "libfoo.so", curl.runner());
        ASSERT_TRUE(r.error) << c.error;
        EXPECT_EQ(*r.error, c.error);
        // The message is shown as one line, so no line break from curl's output may get into it.
        EXPECT_EQ(r.error->find('\n'), std::string::npos);
    }
    // The first failing request ends the asking.
    FakeCurl curl;
    // Only one answer is prepared, although 300 names of this length need more than one URL. Going
    // on after the failure would run past it.
    curl.answers = {exited(6, "", "curl: (6) Could not resolve host: x\n")};
    std::vector<std::string> many(300, "");
    for (size_t i = 0; i < many.size(); ++i) many[i] = "name-" + std::to_string(i) + "-0123456789";
    EXPECT_TRUE(cmd::rpc::info(base, many, curl.runner()).error);
    EXPECT_EQ(curl.calls.size(), 1u);
}

// The order follows the names asked, not the packages found. The lib32 package is asked fourth but
// joins the clone that the first name opened, so "yay" stays second. Names asked twice, known or
// unknown, are listed once.
TEST(Rpc, OneClonePerBase) {
    std::vector<Package> packages(3);
    packages[0].name = "nvidia-470xx-dkms";
    packages[1].name = "lib32-nvidia-470xx-utils";
    packages[0].base = packages[1].base = "nvidia-470xx-utils";
    packages[2].name = packages[2].base = "yay";
    const auto plan = cmd::rpc::planClones(
        {"nvidia-470xx-dkms", "nosuch", "yay", "lib32-nvidia-470xx-utils", "nosuch", "yay"},
        packages);
    ASSERT_EQ(plan.clones.size(), 2u);
    EXPECT_EQ(plan.clones[0].base, "nvidia-470xx-utils");
    EXPECT_EQ(plan.clones[0].packages,
              (std::vector<std::string>{"nvidia-470xx-dkms", "lib32-nvidia-470xx-utils"}));
    EXPECT_EQ(plan.clones[1].base, "yay");
    EXPECT_EQ(plan.clones[1].packages, std::vector<std::string>{"yay"});
    EXPECT_EQ(plan.unknown, std::vector<std::string>{"nosuch"});
}

TEST(Rpc, PicksTheOneProvider) {
    EXPECT_FALSE(cmd::rpc::pickProvider("libfoo.so", {}).value);
    EXPECT_FALSE(cmd::rpc::pickProvider("libfoo.so", {}).error);
    const Found git{"libfoo-git", "libfoo-git", "r1-1"};
    const auto one = cmd::rpc::pickProvider("libfoo.so", {git});
    ASSERT_TRUE(one.value);
    EXPECT_EQ(one.value->base, "libfoo-git");
    const auto two = cmd::rpc::pickProvider(
        "libfoo.so", {git, {"libfoo-bin\u009b", "libfoo-bin", "2-1"}, {"a-foo", "a", "1-1"}});
    EXPECT_FALSE(two.value);
    ASSERT_TRUE(two.error);
    EXPECT_EQ(
        *two.error,
        R"(several aur packages provide "libfoo.so": "a-foo", "libfoo-bin\u009b", "libfoo-git")");
    // 100,000 of them make a line of a few names and their count.
    std::vector<Found> many;
    for (int i = 0; i < 100000; ++i) many.push_back({"p" + std::to_string(100000 + i), "b", "1"});
    EXPECT_EQ(*cmd::rpc::pickProvider("x", many).error,
              R"(several aur packages provide "x": "p100000", "p100001", "p100002", "p100003", )"
              R"("p100004" and 99995 more)");
}

TEST(Rpc, UrlsAreShownWithoutCredentials) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://aur.archlinux.org/foo", "https://aur.archlinux.org/foo"},
        {"https://u:p%40ss@mirror.example:8443/aur/x", "https://mirror.example:8443/aur/x"},
        {"http://token@h", "http://h"},
        {"http://h/a@b?c@d", "http://h/a@b?c@d"},
        {"ftp://u:secret@h", "ftp://h"},
        {"u:secret@h/x", "h/x"},
    };
    for (const auto& [url, shown] : cases) EXPECT_EQ(cmd::rpc::shownUrl(url), shown) << url;
    EXPECT_EQ(cmd::rpc::aurBase("ftp://u:secret@h").error,
              "VELK_AUR_URL is not an http:// or https:// URL: \"ftp://h\"");
}

TEST(Rpc, ClosestNamesFirst) {
    struct Case {
        const char* name;
        std::vector<std::string> candidates;
        std::vector<std::string> close;
    } cases[] = {
        {"yaay", {"yay", "paru", "yaourt", "yay-bin", "yaay"}, {"yay"}},
        // Distance first, then names that begin with the typed one, then
        // by name; at most three.
        {"google-chrom",
         {"google-chrome-beta", "google-chrome", "google-chrome-dev", "googler", "google-chron"},
         {"google-chrome", "google-chron", "google-chrome-dev"}},
        {"ab", {"xb", "ax", "abc", "b"}, {"abc", "ax", "b"}},
        {"Yay", {"yay"}, {"yay"}},
        {"firefox",
         {"chromium", "firefox-nightly-hg-extra-long"},
         {"firefox-nightly-hg-extra-long"}},
        {"x", {}, {}},
        {"visul-studio-code",
         {"visual-studio-code-bin", "visual-studio-code", "visual-studio-code"},
         {"visual-studio-code"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cmd::rpc::closeNames(c.name, c.candidates), c.close) << c.name;

    EXPECT_EQ(cmd::rpc::similarWords("yaay"), (std::vector<std::string>{"yaay", "ya", "ay"}));
    EXPECT_EQ(cmd::rpc::similarWords("paxru"), (std::vector<std::string>{"paxru", "pax", "ru"}));
    EXPECT_EQ(cmd::rpc::similarWords("abc"), std::vector<std::string>{"abc"});
    EXPECT_TRUE(cmd::rpc::similarWords("a").empty());
}

std::string search(const std::vector<std::string>& names) {
    std::string results;
    for (const auto& n : names)
        results += (results.empty() ? "" : ",") + std::string(R"({"Name":")") + n +
                   R"(","PackageBase":")" + n + R"(","Version":"1-1"})";
    return R"({"version":5,"type":"search","results":[)" + results + "]}";
}

TEST(Rpc, SimilarNamesSearchUntilOneIsClose) {
    const std::string b = "https://aur.archlinux.org";
    EXPECT_EQ(cmd::rpc::nameSearchUrl(b, "gtk+"), b + "/rpc/v5/search/gtk%2B?by=name");
    EXPECT_EQ(cmd::rpc::filesUrl(b, "gtk+"), b + "/cgit/aur.git/tree/?h=gtk%2B");

    // The whole name finds nothing, its first half is refused (too many
    // results), its second half brings a close one.
    FakeCurl curl;
    curl.answers = {exited(0, search({})),
                    exited(0, R"({"type":"error","error":"Too many package results."})"),
                    exited(0, search({"ay-tools", "yay", "yay"}))};
    auto r = cmd::rpc::similarNames(b, "yaay", curl.runner());
    EXPECT_FALSE(r.error);
    EXPECT_EQ(r.value, (std::vector<std::string>{"ay-tools", "yay"}));
    ASSERT_EQ(curl.calls.size(), 3u);
    EXPECT_EQ(curl.calls[0].back(), b + "/rpc/v5/search/yaay?by=name");
    EXPECT_EQ(curl.calls[1].back(), b + "/rpc/v5/search/ya?by=name");
    EXPECT_EQ(curl.calls[2].back(), b + "/rpc/v5/search/ay?by=name");

    // A close name from the first search: no more asked.
    FakeCurl once;
    once.answers = {exited(0, search({"google-chrome"}))};
    r = cmd::rpc::similarNames(b, "google-chrom", once.runner());
    EXPECT_EQ(r.value, std::vector<std::string>{"google-chrome"});
    EXPECT_EQ(once.calls.size(), 1u);

    // Nothing found, every search failed: the first failure is told.
    FakeCurl down;
    down.answers = {exited(7, "", "curl: (7) Could not connect\n"), exited(7, ""), exited(7, "")};
    r = cmd::rpc::similarNames(b, "yaay", down.runner());
    EXPECT_TRUE(r.value.empty());
    EXPECT_EQ(r.error,
              "curl \"" + b + "/rpc/v5/search/yaay?by=name\" failed: (7) Could not connect");
}

}  // namespace
