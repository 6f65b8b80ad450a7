// The text a refused release shows, byte for byte in GBK.
#include "Gbk.h"
#include "DialogTexts.h"

#include <gtest/gtest.h>

TEST(VerificationText, IsTheRefusalInGbk)
{
    EXPECT_EQ(std::string(text::kFailedVerification), testsupport::Utf8ToGbk("更新失败,更新文件校验错误!"));
    EXPECT_EQ(std::string(text::kFailedVerification).size(), 26u);
}
