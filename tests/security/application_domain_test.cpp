#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "security/application_domain.h"
#include "tests/support/captured_log.h"

namespace VestaHbbTV {
namespace {

using Entries = std::vector<std::string>;

static_assert(!std::is_polymorphic_v<ApplicationDomain>);

ApplicationDomain domainOf(std::initializer_list<const char*> urls)
{
    ApplicationDomain domain;
    for (const char* url : urls)
        EXPECT_TRUE(domain.addBoundaryExtension(url)) << url;
    return domain;
}

TEST(ApplicationDomain, ProtocolIsTheFirstSchemeInFixedOrderAnywhereInTheUrl)
{
    const std::tuple<const char*, int> cases[] = {
        {"http://a.example/", 1},
        {"https://a.example/", 2},
        {"dvb://1.2.3/", 3},
        {"", 0},
        {"a.example/x", 0},
        {"dvb:/x", 0},
        {"HTTP://a.example/", 0},
        {"http:/a.example", 0},
        {"http:/", 0},
        {"x?http://b/", 1},
        {"dvb://1.2.3/?u=https://b/", 2},
        {"https://a/?u=http://b/", 1},
        {"https://a/?u=dvb://1.2.3/", 2},
        {"xhttps://a", 2},
    };
    ApplicationDomain domain;
    for (const auto& [text, protocol] : cases) {
        std::string url = text;
        EXPECT_EQ(domain.extractProtocol(url), protocol) << text;
        EXPECT_EQ(url, text);
    }
}

TEST(ApplicationDomain, HostNameStartsAtTheSchemesLengthAndEndsAtSlashOrColon)
{
    const std::tuple<const char*, const char*> cases[] = {
        {"http://a.example/path", "a.example"},
        {"http://a.example", "a.example"},
        {"http://a.example:8080/path", "a.example"},
        {"https://a.example:8443", "a.example"},
        {"dvb://1.2.3/x", "1.2.3"},
        {"http://user:word@a.example/", "user"},
        {"http://a.example?x=1/y", "a.example?x=1"},
        {"a.example/x", "a.example"},
        {"a.example:80/x", "a.example"},
        {"a.example/x:y", "a.example"},
        {"dvb:/relative", "dvb"},
        {"HTTP://a.example", "HTTP"},
        {"/x", ""},
        {"", ""},
        {"http://", ""},
        {"https://", ""},
        {"dvb://", ""},
        {"http:///x", ""},
        {"http://:80/x", ""},
        // The scheme stands elsewhere: the start stays where it would end at the front.
        {"x?http://b/", ""},
        {"abcdefg?u=http://b.example/", "?u=http"},
        {"https://a.example/?u=http://b/", ""},
        {"dvb://1.2.3/?u=https://b/", "2.3"},
    };
    ApplicationDomain domain;
    for (const auto& [text, host] : cases) {
        std::string url = text;
        EXPECT_EQ(domain.extractHostName(url), host) << text;
        EXPECT_EQ(url, text);
    }
}

TEST(ApplicationDomain, OriginEndsAtTheFirstSlashBehindTheSchemesLength)
{
    const std::tuple<const char*, const char*> cases[] = {
        {"http://a.example:8080/path", "http://a.example:8080"},
        {"http://a.example/a/b", "http://a.example"},
        {"http://a.example", "http://a.example"},
        {"https://user:word@a.example/x", "https://user:word@a.example"},
        {"https://a.example?x=1#y/z", "https://a.example?x=1#y"},
        {"dvb://1.2.3/x", "dvb://1.2.3"},
        {"dvb://1.2.3", "dvb://1.2.3"},
        {"dvb:/relative/x", "dvb:/relative/x"},
        {"a.example/x", "a.example/x"},
        {"ftp://a.example/x", "ftp://a.example/x"},
        {"", ""},
        {"http://", "http://"},
        {"http:///x", "http://"},
        {"https:///", "https://"},
        {"x?http://b/", "x?http:"},
        {"https://a.example/?u=http://b/", "https:/"},
        {"dvb://1.2.3/?u=https://b/", "dvb://1.2.3"},
    };
    ApplicationDomain domain;
    for (const auto& [text, origin] : cases) {
        std::string url = text;
        EXPECT_EQ(domain.removePath(url), origin) << text;
        EXPECT_EQ(url, text);
    }
}

TEST(ApplicationDomain, EmptyDomainHoldsNothingAndAcceptsAnything)
{
    const ApplicationDomain domain;
    for (const char* url : {"", "http://a.example/", "dvb://1.2.3/", "x"}) {
        EXPECT_FALSE(domain.isWithinBoundaries(url)) << url;
        EXPECT_TRUE(ApplicationDomain().addBoundaryExtension(url)) << url;
    }
    EXPECT_TRUE(domain.getEntries().empty());
}

TEST(ApplicationDomain, BoundaryIsAPlainCaseSensitivePrefix)
{
    const ApplicationDomain domain = domainOf({"http://a.example/x", "dvb://1.2.3/x"});
    const std::tuple<const char*, bool> cases[] = {
        {"http://a.example", true},
        {"http://a.example/", true},
        {"http://a.example/other", true},
        {"http://a.example.evil/", true},
        {"http://a.example:8080/", true},
        {"dvb://1.2.3/y", true},
        {"dvb://1.2.34", true},
        {"http://a.exampl", false},
        {"http://A.example/", false},
        {"HTTP://a.example/", false},
        {"https://a.example/", false},
        {" http://a.example/", false},
        {"http://b.example/?http://a.example", false},
        {"dvb://1.2.4/", false},
        {"", false},
    };
    for (const auto& [url, inside] : cases)
        EXPECT_EQ(domain.isWithinBoundaries(url), inside) << url;
}

TEST(ApplicationDomain, EmptyEntryAdmitsEverything)
{
    const ApplicationDomain domain = domainOf({""});
    EXPECT_EQ(domain.getEntries(), Entries({""}));
    for (const char* url : {"", "http://a.example/", "dvb://1.2.3/"})
        EXPECT_TRUE(domain.isWithinBoundaries(url)) << url;
}

TEST(ApplicationDomain, SecondUrlIsJudgedByTheHostOfTheFirst)
{
    const std::tuple<const char*, const char*, const char*> cases[] = {
        // first, second, what the second adds (null: refused)
        {"http://a.example", "https://a.example/x", "https://a.example"},
        {"http://a.example", "http://a.example:8080/x", "http://a.example:8080"},
        {"http://a.example", "http://a.example/y", "http://a.example"},
        {"http://a.example", "a.example/y", "a.example/y"},
        {"http://a.example", "http://b.example/", nullptr},
        {"http://a.example", "http://A.example/", nullptr},
        {"http://a.example", "http://www.a.example/", nullptr},
        {"http://a.example", "", nullptr},
        {"http://a.example", "x", nullptr},
        {"http://a.example", "dvb://1.2.3/x", "dvb://1.2.3"},
        {"http://a.example", "dvb:/relative", "dvb:/relative"},
        {"http://a.example", "dvb:", "dvb:"},
        {"http://a.example", "DVB://1.2.3/x", nullptr},
        {"http://a.example", " dvb://1.2.3/x", nullptr},
        {"dvb://1.2.3", "http://b.example/", "http://b.example"},
        {"dvb://1.2.3", "dvb://1.2.4/", "dvb://1.2.4"},
        {"dvb://1.2.3", "dvb://1.2.3/", "dvb://1.2.3"},
        {"dvb://1.2.3", "", ""},
        {"dvb:/relative", "http://b.example/", nullptr},
        {"dvb:/relative", "http://dvb/x", "http://dvb"},
        {"dvb:/relative", "dvb/x", "dvb/x"},
        {"a.example/x", "http://a.example/y", "http://a.example"},
        {"a.example:80/x", "http://a.example/y", "http://a.example"},
        {"a.example/x", "http://b.example/y", nullptr},
        {"", "http://a.example/", nullptr},
        {"", "/x", "/x"},
        // What is stored decides: the first lost its scheme with its path, the second did not.
        {"x?u=dvb://1.2.3/y", "http://b.example/", nullptr},
        {"dvb://1.2.3/?u=http://a.example/", "http://b.example/", "http://b.example"},
    };
    for (const auto& [first, second, added] : cases) {
        ApplicationDomain domain = domainOf({first});
        Entries expected = domain.getEntries();
        ASSERT_EQ(expected.size(), 1u);
        if (added)
            expected.emplace_back(added);
        EXPECT_EQ(domain.addBoundaryExtension(second), added != nullptr)
            << first << " then " << second;
        EXPECT_EQ(domain.getEntries(), expected) << first << " then " << second;
    }
}

TEST(ApplicationDomain, EveryEntryHasASay)
{
    ApplicationDomain domain = domainOf({"dvb://1.2.3", "dvb://1.2.4", "http://a.example"});
    EXPECT_FALSE(domain.addBoundaryExtension("http://b.example/"));
    EXPECT_TRUE(domain.addBoundaryExtension("dvb://1.2.5/x"));
    EXPECT_TRUE(domain.addBoundaryExtension("https://a.example:444/x"));
    EXPECT_EQ(domain.getEntries(), Entries({"dvb://1.2.3", "dvb://1.2.4", "http://a.example",
                                            "dvb://1.2.5", "https://a.example:444"}));
}

TEST(ApplicationDomain, RelativeDvbEntryMayFollowAWebHostAndThenBlocksIt)
{
    ApplicationDomain domain = domainOf({"http://a.example", "dvb:/relative"});
    EXPECT_FALSE(domain.addBoundaryExtension("https://a.example/"));
    EXPECT_TRUE(domain.addBoundaryExtension("dvb:/other"));
}

TEST(ApplicationDomain, KeepsDuplicatesInTheOrderOfAddition)
{
    const ApplicationDomain domain =
        domainOf({"http://a/x", "dvb://1/x", "http://a/y", "dvb://1/z"});
    EXPECT_EQ(domain.getEntries(), Entries({"http://a", "dvb://1", "http://a", "dvb://1"}));
}

TEST(ApplicationDomain, ExtendingTriesEveryEntryAndLogsIt)
{
    ApplicationDomain other = domainOf({"dvb://1.2.3", "http://b.example", "dvb://1.2.4"});
    ApplicationDomain domain = domainOf({"http://a.example"});
    const vesta::test::CapturedLog lines;
    EXPECT_TRUE(domain.extendDomain(other));
    EXPECT_EQ(domain.getEntries(), Entries({"http://a.example", "dvb://1.2.3", "dvb://1.2.4"}));
    EXPECT_EQ(other.getEntries(), Entries({"dvb://1.2.3", "http://b.example", "dvb://1.2.4"}));
    EXPECT_EQ(lines.leveledLines(),
              Entries({
                  "DEBUG HBBTV: Trying to extend with domain: dvb://1.2.3",
                  "DEBUG HBBTV:  - Extended with domain: dvb://1.2.3",
                  "DEBUG HBBTV: Trying to extend with domain: http://b.example",
                  "DEBUG HBBTV: Trying to extend with domain: dvb://1.2.4",
                  "DEBUG HBBTV:  - Extended with domain: dvb://1.2.4",
              }));
}

TEST(ApplicationDomain, ExtendingWithNothingThatIsAllowedAddsNothing)
{
    ApplicationDomain domain = domainOf({"http://a.example"});
    ApplicationDomain refused = domainOf({"http://b.example", "https://b.example"});
    ApplicationDomain empty;
    EXPECT_FALSE(domain.extendDomain(refused));
    EXPECT_FALSE(domain.extendDomain(empty));
    EXPECT_EQ(domain.getEntries(), Entries({"http://a.example"}));
    EXPECT_TRUE(empty.extendDomain(domain));
    EXPECT_EQ(empty.getEntries(), domain.getEntries());
}

TEST(ApplicationDomain, ExtendingLogsTheEntryThatIsTriedNotItsOrigin)
{
    // An entry without a scheme at its front may still lose a path when it is added elsewhere.
    ApplicationDomain other = domainOf({"https://a.example/?u=http://b/"});
    ASSERT_EQ(other.getEntries(), Entries({"https:/"}));
    ApplicationDomain domain;
    const vesta::test::CapturedLog lines;
    EXPECT_TRUE(domain.extendDomain(other));
    EXPECT_EQ(lines.leveledLines(), Entries({"DEBUG HBBTV: Trying to extend with domain: https:/",
                                             "DEBUG HBBTV:  - Extended with domain: https:/"}));
}

TEST(ApplicationDomain, ExtendingAddsTheOriginOfAnEntryThatStillHasAPath)
{
    // The origin of the URL ends where that of an http URL would, and has a path as a dvb URL.
    ApplicationDomain other = domainOf({"dvb:///x/http://"});
    ASSERT_EQ(other.getEntries(), Entries({"dvb:///x"}));
    ApplicationDomain domain;
    const vesta::test::CapturedLog lines;
    EXPECT_TRUE(domain.extendDomain(other));
    EXPECT_EQ(domain.getEntries(), Entries({"dvb://"}));
    EXPECT_EQ(lines.leveledLines(), Entries({"DEBUG HBBTV: Trying to extend with domain: dvb:///x",
                                             "DEBUG HBBTV:  - Extended with domain: dvb:///x"}));
}

TEST(ApplicationDomain, DoesNotExtendItself)
{
    ApplicationDomain domain = domainOf({"dvb://1.2.3", "http://a.example"});
    const vesta::test::CapturedLog lines;
    EXPECT_FALSE(domain.extendDomain(domain));
    EXPECT_EQ(domain.getEntries(), Entries({"dvb://1.2.3", "http://a.example"}));
    EXPECT_TRUE(lines.leveledLines().empty());
}

}  // namespace
}  // namespace VestaHbbTV
