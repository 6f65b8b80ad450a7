// The texts every server and fixture writes for a client, byte for byte.
#include "update_list/UpdateList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using update_list::ListText;
using update_list::UpdateList;

TEST(UpdateList, IsOneVersionSectionInCrlfLines)
{
    struct Case {
        const char* name;
        UpdateList list;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"no files", {{}, "2.0.1.0"}, "[Version]\r\nMaxF=0\r\nVer=2.0.1.0\r\n"},
        {"files in their order",
         {{{"http://u.example/b.dll"}, {"http://u.example/a.txt"}}, "2.0.1.0"},
         "[Version]\r\nMaxF=2\r\nf1=http://u.example/b.dll\r\nf2=http://u.example/a.txt\r\nVer=2.0.1.0\r\n"},
        {"no version", {{{"http://u.example/a"}}, std::nullopt}, "[Version]\r\nMaxF=1\r\nf1=http://u.example/a\r\n"},
        {"a GBK version as its bytes", {{}, "\xD5\xFD 3"}, "[Version]\r\nMaxF=0\r\nVer=\xD5\xFD 3\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ListText(c.list), c.text) << c.name;
}

TEST(UpdateList, NumbersTheTenthFileF10)
{
    UpdateList list{std::vector<update_list::ListedFile>(10, {"u"}), "2"};
    const std::string text = ListText(list);
    EXPECT_NE(text.find("\r\nf9=u\r\nf10=u\r\nVer=2\r\n"), std::string::npos) << text;
}

TEST(VersionReply, ClosesEachFieldWithAHash)
{
    EXPECT_EQ(update_list::VersionReply("2.0.1.0", "http://u.example/list.ini"),
              "TAVRO#2.0.1.0#http://u.example/list.ini#");
}

TEST(UpdateList, NamesEachFilesSizeAndHashAfterItsUrlAndTheExpiryAfterTheVersion)
{
    UpdateList list{{update_list::DescribedFile("http://u.example/a", "abc"), {"http://u.example/b", 5}},
                    "2.0.1.0", 1900000000};
    EXPECT_EQ(ListText(list), "[Version]\r\nMaxF=2\r\n"
                              "f1=http://u.example/a\r\ns1=3\r\n"
                              "h1=ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\r\n"
                              "f2=http://u.example/b\r\ns2=5\r\n"
                              "Ver=2.0.1.0\r\nExpires=1900000000\r\n");
}

TEST(UpdateList, TheSignatureIsALastLineOverTheBytesBeforeIt)
{
    const std::string text = ListText({{{"http://u.example/a"}}, "2", 1900000000});
    const std::string signedText = update_list::WithSignatureLine(text, std::string(64, '\xff'));
    EXPECT_EQ(signedText, text + "Sig=" + std::string(85, '/') + "w==\r\n");
    // What stays the same when the same list is signed again.
    const std::string content = ListText({{{"http://u.example/a"}}, "2"});
    EXPECT_EQ(update_list::WithoutValidityLines(signedText), content);
    EXPECT_EQ(update_list::WithoutValidityLines(text), content);
    EXPECT_EQ(update_list::WithoutValidityLines(content), content);
}

TEST(UpdateList, Base64IsTheStandardAlphabetWithPadding)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"M", "TQ=="}, {"Ma", "TWE="}, {"Man", "TWFu"}, {"\xfb\xff\xbf", "+/+/"}, {std::string(1, '\0'), "AA=="},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(update_list::Base64(bytes), text);
}
