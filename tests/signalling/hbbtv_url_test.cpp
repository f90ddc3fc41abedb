#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <tuple>
#include <type_traits>

#include "signalling/hbbtv_url.h"

namespace VestaHbbTV {
namespace {

static_assert(!std::is_convertible_v<std::string, HbbTVDVBURL>, "a type of URLs is named");
static_assert(!std::is_convertible_v<std::string, HbbTVCurrentAITDVBURL>);
static_assert(!std::is_polymorphic_v<HbbTVURL> && std::is_copy_assignable_v<HbbTVURL>,
              "a URL is a value");

/// The bytes of a literal, NUL bytes in it included.
template <size_t size>
std::string bytes(const char (&literal)[size])
{
    return std::string(literal, size - 1);
}

/// Decoding as it is defined, one character after the other and every escape by sscanf().
std::string decodedByModel(const std::string& text)
{
    std::string decoded;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '%') {
            decoded += text[at];
            continue;
        }
        const std::string digits = text.substr(at + 1, 2);
        unsigned value = 0;
        if (std::sscanf(digits.c_str(), "%x", &value) == 1)
            decoded += static_cast<char>(static_cast<unsigned char>(value));
        at += digits.size();
    }
    return decoded;
}

std::string decoded(const std::string& text)
{
    return HbbTVURL("").urlDecode(text);
}

TEST(HbbTVURL, SplitsAtTheFirstQuestionMarkAndTheFirstHash)
{
    const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
        {"", "", "", ""},
        {"http://a.b/c", "http://a.b/c", "", ""},
        {"http://a.b/c?x=1", "http://a.b/c", "x=1", ""},
        {"http://a.b/c#top", "http://a.b/c", "", "top"},
        {"http://a.b/c?x=1#top", "http://a.b/c", "x=1", "top"},
        {"http://a.b/c?x=1?y=2#top#end", "http://a.b/c", "x=1?y=2", "top#end"},
        {"http://a.b/c?", "http://a.b/c", "", ""},
        {"http://a.b/c#", "http://a.b/c", "", ""},
        {"http://a.b/c?#", "http://a.b/c", "", ""},
        {"http://a.b/c?x=1#", "http://a.b/c", "x=1", ""},
        {"http://a.b/c?#top", "http://a.b/c", "", "top"},
        {"?x=1#top", "", "x=1", "top"},
        {"#top", "", "", "top"},
        {"?", "", "", ""},
        {"#", "", "", ""},
    };
    for (const auto& [text, address, parameters, anchor] : cases) {
        const HbbTVURL url{std::string(text)};
        EXPECT_EQ(url.getURL(), address) << text;
        EXPECT_EQ(url.getParameters(), parameters) << text;
        EXPECT_EQ(url.getAnchor(), anchor) << text;
    }
}

TEST(HbbTVURL, HashBeforeTheQuestionMarkLeavesBothPartsOpenAndCutsTheAddressAtTheQuestionMark)
{
    const HbbTVURL url("http://a.b/c#top?x=1");
    EXPECT_EQ(url.getURL(), "http://a.b/c#top");
    EXPECT_EQ(url.getParameters(), "x=1");
    EXPECT_EQ(url.getAnchor(), "top?x=1");
    EXPECT_EQ(url.getFullUrl(), "http://a.b/c#top?x=1#top?x=1");

    const HbbTVURL adjacent("a#?b#c");
    EXPECT_EQ(adjacent.getURL(), "a#");
    EXPECT_EQ(adjacent.getParameters(), "b#c");
    EXPECT_EQ(adjacent.getAnchor(), "?b#c");
}

TEST(HbbTVURL, TextsAreTakenWhereURLsAreWanted)
{
    const auto addressOf = [](const HbbTVURL& url) { return url.getURL(); };
    EXPECT_EQ(addressOf(std::string("http://a.example/i?p#a")), "http://a.example/i");
}

TEST(HbbTVURL, DecodesTheAddressOnly)
{
    const HbbTVURL url("http://a.b/c%20d?x=1%20#t%20p");
    EXPECT_EQ(url.getURL(), "http://a.b/c d");
    EXPECT_EQ(url.getParameters(), "x=1%20");
    EXPECT_EQ(url.getAnchor(), "t%20p");
    EXPECT_EQ(url.getFullUrl(), "http://a.b/c d?x=1%20#t%20p");
}

TEST(HbbTVURL, FullUrlKeepsTheAddressDecoded)
{
    const HbbTVURL url("http://a.b/c%20d?x=1#top");
    EXPECT_EQ(url.getURL(), "http://a.b/c d");
    EXPECT_EQ(url.getParameters(), "x=1");
    EXPECT_EQ(url.getAnchor(), "top");
    EXPECT_EQ(url.getFullUrl(), "http://a.b/c d?x=1#top");
}

TEST(HbbTVURL, EscapedSeparatorsDoNotSplit)
{
    const HbbTVURL url("http://a.b/%3Fc%23d");
    EXPECT_EQ(url.getURL(), "http://a.b/?c#d");
    EXPECT_EQ(url.getParameters(), "");
    EXPECT_EQ(url.getAnchor(), "");
}

TEST(HbbTVURL, EscapeDoesNotReachAcrossASeparator)
{
    EXPECT_EQ(HbbTVURL("a%?41").getURL(), "a");
    EXPECT_EQ(HbbTVURL("a%4#1").getURL(), "a\x04");
}

TEST(HbbTVURL, NulBytesAreOrdinaryCharacters)
{
    const HbbTVURL url(bytes("a\0b%00c?d\0e#f\0g"));
    EXPECT_EQ(url.getURL(), bytes("a\0b\0c"));
    EXPECT_EQ(url.getParameters(), bytes("d\0e"));
    EXPECT_EQ(url.getAnchor(), bytes("f\0g"));
    EXPECT_EQ(url.getFullUrl(), bytes("a\0b\0c?d\0e#f\0g"));
}

TEST(HbbTVURL, TypeIsNamedByTheBeginningOfTheText)
{
    const std::tuple<const char*, int> cases[] = {
        {"", 0},
        {"http://a.b/", 0},
        {"https://a.b/", 0},
        {"index.html", 0},
        {"DVB://1.2.3.4/", 0},
        {"Dvb:", 0},
        {" dvb://1.2.3/", 0},
        {"dvb", 0},
        {"dvb:", 1},
        {"dvb:/page.html", 1},
        {"dvb://1.2.3.4/", 1},
        {"dvb://current.ait", 1},
        {"dvb://current.aix/", 1},
        {"dvb://CURRENT.AIT/1.2", 1},
        {"dvb:/current.ait/1.2", 1},
        {"dvb://current.ait/", 2},
        {"dvb://current.ait/1.2", 2},
        {"http://x/dvb://current.ait/1.2", 0},
    };
    for (const auto& [text, type] : cases) {
        EXPECT_EQ(HbbTVURL::getURLType(text), type) << text;
        EXPECT_EQ(HbbTVURL(text).getType(), type) << text;
    }
}

TEST(HbbTVURL, TypeIsThatOfTheDecodedAddress)
{
    EXPECT_EQ(HbbTVURL::getURLType("dv%62://1.2.3/"), HbbTVURL::otherURL);
    EXPECT_EQ(HbbTVURL("dv%62://1.2.3/").getType(), HbbTVURL::dvbURL);
    EXPECT_EQ(HbbTVURL("dvb:%2f/current.ait%2F1.2").getType(), HbbTVURL::currentAITDVBURL);
    EXPECT_EQ(HbbTVURL("dvb%3A").getType(), HbbTVURL::dvbURL);
}

TEST(HbbTVURL, TypeIgnoresWhatIsNotTheAddress)
{
    EXPECT_EQ(HbbTVURL("?dvb://1.2.3/").getType(), HbbTVURL::otherURL);
    EXPECT_EQ(HbbTVURL("dvb://current.ait?/1.2").getType(), HbbTVURL::dvbURL);
    EXPECT_EQ(HbbTVURL("dvb#://").getType(), HbbTVURL::otherURL);
}

TEST(HbbTVURL, FullUrlJoinsOnlyPartsThatAreNotEmpty)
{
    for (const char* text : {"", "http://a", "http://a?b", "http://a#c", "http://a?b#c", "?b#c"})
        EXPECT_EQ(HbbTVURL(text).getFullUrl(), text);
    EXPECT_EQ(HbbTVURL("http://a?#").getFullUrl(), "http://a");
    EXPECT_EQ(HbbTVURL("http://a?#c").getFullUrl(), "http://a#c");
}

TEST(HbbTVURL, HostNameRunsFromTheSchemeToTheNextSlash)
{
    const std::tuple<const char*, const char*> cases[] = {
        {"http://host/x", "host"},
        {"http://host", "host"},
        {"https://host:8080/x", "host:8080"},
        {"https://user:word@host/x/y", "user:word@host"},
        {"dvb://1.2.3.4", "1.2.3.4"},
        {"dvb://1.2.3.4/dir/x", "1.2.3.4"},
        {"dvb://current.ait/1.2", "current.ait"},
        {"http:///x", ""},
        {"http://", ""},
        {"https://", ""},
        {"dvb://", ""},
        {"dvb:/x", "dvb:"},
        {"HTTP://host/x", "HTTP:"},
        {"ftp://host/x", "ftp:"},
        {"xhttp://host/x", "xhttp:"},
        {"a.example/x", "a.example"},
        {"a.example", "a.example"},
        {"/x", ""},
        {"", ""},
        {"http:/", "http:"},
        {"http://a%2Fb/c", "a"},
        {"http://a?b/c", "a"},
    };
    for (const auto& [text, host] : cases)
        EXPECT_EQ(HbbTVURL(text).getHostName(), host) << text;
}

TEST(HbbTVURL, AddedParametersFollowAnAmpersandOnlyBetweenTwoTexts)
{
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"a?x=1", "y=2", "x=1&y=2"},   {"a", "y=2", "y=2"},
        {"a?x=1", "", "x=1"},          {"a", "", ""},
        {"a?x=1", "&y=2", "x=1&&y=2"}, {"a?x=1&", "y", "x=1&&y"},
    };
    for (const auto& [text, added, parameters] : cases) {
        HbbTVURL url{std::string(text)};
        url.addParameters(added);
        EXPECT_EQ(url.getParameters(), parameters) << text << " and " << added;
        EXPECT_EQ(url.getURL(), "a");
    }
}

TEST(HbbTVURL, AddsItsOwnParametersAndAnchor)
{
    HbbTVURL url("a?a-query-that-is-too-long-to-be-kept-inside-a-string#anchor");
    url.addParameters(url.getParameters());
    url.addAnchor(url.getAnchor(), true);
    EXPECT_EQ(url.getFullUrl(), "a?a-query-that-is-too-long-to-be-kept-inside-a-string&"
                                "a-query-that-is-too-long-to-be-kept-inside-a-string#anchor");
}

TEST(HbbTVURL, AddedAnchorReplacesAnExistingOneOnlyOnRequest)
{
    const std::tuple<const char*, const char*, bool, const char*> cases[] = {
        {"x#a", "b", false, "a"}, {"x#a", "b", true, "b"}, {"x", "b", false, "b"},
        {"x", "b", true, "b"},    {"x#a", "", true, "a"},  {"x#a", "", false, "a"},
        {"x", "", true, ""},
    };
    for (const auto& [text, added, overwrite, anchor] : cases) {
        HbbTVURL url{std::string(text)};
        url.addAnchor(added, overwrite);
        EXPECT_EQ(url.getAnchor(), anchor) << text << " and " << added << overwrite;
    }
}

TEST(HbbTVURL, DecodesAndDropsEscapes)
{
    const std::tuple<std::string, std::string> cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"a+b", "a+b"},
        {"%41", "A"},
        {"%4a%4A", "JJ"},
        {"%ff%FF%fF", "\xFF\xFF\xFF"},
        {"%00", bytes("\0")},
        {"%e2%82%ac", "\xE2\x82\xAC"},
        {"%", ""},
        {"a%", "a"},
        {"%4", "\x04"},
        {"a%z", "a"},
        {"a%zzb", "ab"},
        {"a%4zb", "a\x04"
                  "b"},
        {"a%z4b", "ab"},
        {"%%41", "1"},
        {"%%", ""},
        {"%%%", ""},
        {"%%%%41", "A"},
        {"% 4", "\x04"},
        {"%\t4", "\x04"},
        {"%+4", "\x04"},
        {"%-1", "\xFF"},
        {"%-4", "\xFC"},
        {"%-0", bytes("\0")},
        {"%- ", ""},
        {"%  ", ""},
        {"%4 1", "\x04"
                 "1"},
        {bytes("%\0004"), ""},
        {bytes("%4\0"), "\x04"},
        {"%2541", "%41"},
        {"%u0041", "041"},
        {"\xFF%41\xFF", "\xFF"
                        "A\xFF"},
    };
    for (const auto& [text, plain] : cases)
        EXPECT_EQ(decoded(text), plain) << text;
}

TEST(HbbTVURL, DecodesEveryPairOfCharactersAsSscanfDoes)
{
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            const char text[] = {'<', '%', static_cast<char>(first), static_cast<char>(second),
                                 '>'};
            const std::string escaped(text, sizeof text);
            ASSERT_EQ(decoded(escaped), decodedByModel(escaped)) << first << ' ' << second;
        }
    }
}

TEST(HbbTVURL, DecodesEverySingleLastCharacterAsSscanfDoes)
{
    for (int last = 0; last < 256; ++last) {
        const std::string escaped = std::string("<%") + static_cast<char>(last);
        ASSERT_EQ(decoded(escaped), decodedByModel(escaped)) << last;
    }
}

TEST(HbbTVURL, DecodesRandomTextsAsTheModelDoes)
{
    const std::string alphabet = bytes("%%%%%%0123456789abcdefABCDEFxX+- \t\0gz?#/");
    std::mt19937 random(20230517);
    for (int round = 0; round < 50000; ++round) {
        std::string text;
        for (size_t length = random() % 40; length > 0; --length)
            text += alphabet[random() % alphabet.size()];
        ASSERT_EQ(decoded(text), decodedByModel(text)) << text;
        const size_t end = text.find(text.find('?') != std::string::npos ? '?' : '#');
        ASSERT_EQ(HbbTVURL(text).getURL(), decodedByModel(text.substr(0, end))) << text;
    }
}

TEST(HbbTVURL, DecodingDoesNotDependOnTheObject)
{
    const HbbTVURL url("http://a%41?b%42#c%43");
    EXPECT_EQ(url.urlDecode("%44"), "D");
    EXPECT_EQ(url.urlDecode(url.getParameters()), "bB");
    EXPECT_EQ(url.getFullUrl(), "http://aA?b%42#c%43");
}

TEST(HbbTVURL, CopiesAreIndependent)
{
    const HbbTVURL original("http://a/b?c#d");
    HbbTVURL copy = original;
    copy.addParameters("e");
    copy.addAnchor("f", true);
    EXPECT_EQ(original.getFullUrl(), "http://a/b?c#d");
    EXPECT_EQ(copy.getFullUrl(), "http://a/b?c&e#f");
    copy = original;
    EXPECT_EQ(copy.getFullUrl(), "http://a/b?c#d");
}

TEST(HbbTVDVBURL, IsOfTypeDvbWhateverItsText)
{
    for (const char* text : {"", "http://a.b/", "dvb:/x", "dvb://1.2.3/", "dvb://current.ait/1.2"})
        EXPECT_EQ(HbbTVDVBURL(text).getType(), HbbTVURL::dvbURL) << text;
    const HbbTVDVBURL url("dvb://1.2.3/a%20b?c=%20#d%20");
    EXPECT_EQ(url.getURL(), "dvb://1.2.3/a b");
    EXPECT_EQ(url.getParameters(), "c=%20");
    EXPECT_EQ(url.getAnchor(), "d%20");
}

TEST(HbbTVCurrentAITDVBURL, ReadsBothIdsAsHexadecimalNumbers)
{
    const std::tuple<const char*, uint32_t, uint32_t> cases[] = {
        {"dvb://current.ait/1a.2b", 0x1A, 0x2B},
        {"dvb://current.ait/1A.2B", 0x1A, 0x2B},
        {"dvb://current.ait/0.0", 0, 0},
        {"dvb://current.ait/0000000000001.0002", 1, 2},
        {"dvb://current.ait/ffffffff.ffff", 0xFFFFFFFF, 0xFFFF},
        {"dvb://current.ait/7fffffff.80000000", 0x7FFFFFFF, 0x80000000},
        {"dvb://current.ait/fffffffe.1ffff", 0xFFFFFFFE, 0x1FFFF},
        {"dvb://current.ait/1a.2b?x=1.2#top", 0x1A, 0x2B},
        {"dvb://current.ait/%31a%2e2b", 0x1A, 0x2B},
    };
    for (const auto& [text, organisationId, applicationId] : cases) {
        const HbbTVCurrentAITDVBURL url{std::string(text)};
        EXPECT_TRUE(url.isValid()) << text;
        EXPECT_EQ(url.getOrganisationId(), organisationId) << text;
        EXPECT_EQ(url.getApplicationId(), applicationId) << text;
        EXPECT_EQ(url.getType(), HbbTVURL::currentAITDVBURL) << text;
    }
}

TEST(HbbTVCurrentAITDVBURL, IdsBeyond32BitsReadAsTheLargest)
{
    const std::tuple<const char*, uint32_t, uint32_t> cases[] = {
        {"dvb://current.ait/100000000.2b", 0xFFFFFFFF, 0x2B},
        {"dvb://current.ait/1a.100000000", 0x1A, 0xFFFFFFFF},
        {"dvb://current.ait/1000000000000000000000.fffffffff", 0xFFFFFFFF, 0xFFFFFFFF},
        {"dvb://current.ait/10000000000000001.10000000000000000", 0xFFFFFFFF, 0xFFFFFFFF},
        {"dvb://current.ait/00000000012345678.1", 0x12345678, 1},
    };
    for (const auto& [text, organisationId, applicationId] : cases) {
        const HbbTVCurrentAITDVBURL url{std::string(text)};
        EXPECT_TRUE(url.isValid()) << text;
        EXPECT_EQ(url.getOrganisationId(), organisationId) << text;
        EXPECT_EQ(url.getApplicationId(), applicationId) << text;
    }
}

TEST(HbbTVCurrentAITDVBURL, AnythingElseIsNotValidAndHasNoIdsButTheType)
{
    for (const char* text : {
             "",
             "http://a.b/",
             "dvb://1.2.3/1a.2b",
             "DVB://current.ait/1a.2b",
             "xdvb://current.ait/1a.2b",
             "dvb://current.ait",
             "dvb://current.ait?1a.2b",
             "dvb://current.ait/",
             "dvb://current.ait/1a",
             "dvb://current.ait/.",
             "dvb://current.ait/.1",
             "dvb://current.ait/1.",
             "dvb://current.ait/xyz.1",
             "dvb://current.ait/1.xyz",
             "dvb://current.ait/1a.2b/index.html",
             "dvb://current.ait/1a.2b.3c",
             "dvb://current.ait//1a.2b",
             "dvb://current.ait/0x1.2",
             "dvb://current.ait/1.0x2",
             "dvb://current.ait/+1.2",
             "dvb://current.ait/1.-2",
             "dvb://current.ait/ 1.2",
             "dvb://current.ait/1.2%20",
             "dvb://current.ait/1.2%00",
         }) {
        const HbbTVCurrentAITDVBURL url{std::string(text)};
        EXPECT_FALSE(url.isValid()) << text;
        EXPECT_EQ(url.getOrganisationId(), 0u) << text;
        EXPECT_EQ(url.getApplicationId(), 0u) << text;
        EXPECT_EQ(url.getType(), HbbTVURL::currentAITDVBURL) << text;
    }
}

TEST(HbbTVCurrentAITDVBURL, KeepsTheSplitUrl)
{
    const HbbTVCurrentAITDVBURL url("dvb://current.ait/1a.2b?x=%20#top");
    EXPECT_EQ(url.getURL(), "dvb://current.ait/1a.2b");
    EXPECT_EQ(url.getFullUrl(), "dvb://current.ait/1a.2b?x=%20#top");
    EXPECT_EQ(url.getHostName(), "current.ait");
}

}  // namespace
}  // namespace VestaHbbTV
