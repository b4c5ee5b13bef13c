/*
 * Tests UpdateManifest::Read on hand-written XML: which updateInfo it takes, how it reads the
 * version and package list, and which inputs it rejects with which Error. The rejection cases
 * check that names from the manifest cannot point outside their folders, and that a failed read
 * leaves the package list empty. The last checks fix the text and level reported for an error.
 */
#include "UpdateManifest.h"

#include <gtest/gtest.h>

using Error = UpdateManifest::Error;

TEST(UpdateManifest, ReadsTheFirstX64InfoWithItsPackagesAndTheChangeLog)
{
    // The x86 block and the second x64 block must both be ignored, because only the first x64
    // updateInfo is read. The <note> has no cabFile, so it is not a package. Three packages
    // remain, whatever their element names.
    const QByteArray text = R"(<?xml version="1.0" encoding="UTF-8"?>
<zaq>
  <updateInfo arch="x86" version="9.9.9.9" fileBase="https://wrong/"><p cabFile="wrong.cab"/></updateInfo>
  <updateInfo arch="x64" version="0.3.25.319" fileBase="https://127.0.0.1/cabs/">
    <core cabFile="zaq.cab" base=""/>
    <plugin cabFile="corvet.cab" base="plugins\" updateSource="corvet.plug" updateTarget="corvet*.plug"/>
    <note text="no cabinet"/>
    <theme cabFile="theme.cab" base="theme/icons/"/>
  </updateInfo>
  <updateInfo arch="x64" version="1.0.0.0" fileBase="https://second/"/>
  <changelog name="0.3.25.319"><group name="Poprawki"><l>Pierwsza</l><l>Druga</l></group><group name="x"><l>y</l></group></changelog>
</zaq>)";
    UpdateManifest manifest;
    ASSERT_EQ(UpdateManifest::Read(text, manifest), Error::None);
    EXPECT_EQ(manifest.version, (uint64_t(0) << 48) | (uint64_t(3) << 32) | (uint64_t(25) << 16) | 319u);
    EXPECT_EQ(manifest.fileBase, QStringLiteral("https://127.0.0.1/cabs/"));
    ASSERT_EQ(manifest.packages.size(), 3u);
    EXPECT_EQ(manifest.packages[0].cabFile, QStringLiteral("zaq.cab"));
    EXPECT_EQ(manifest.packages[1].base, QStringLiteral("plugins\\"));
    EXPECT_EQ(manifest.packages[1].updateSource, QStringLiteral("corvet.plug"));
    EXPECT_EQ(manifest.packages[1].updateTarget, QStringLiteral("corvet*.plug"));
    EXPECT_EQ(manifest.packages[2].base, QStringLiteral("theme/icons/"));
    EXPECT_TRUE(manifest.hasChangelog);
    // The heading joins the changelog name and the first group's name with " - ". Only the first
    // group's lines are taken; group x is ignored.
    EXPECT_EQ(manifest.changelogHeading, QStringLiteral("0.3.25.319 - Poprawki"));
    EXPECT_EQ(manifest.changelogLines, QStringList({QStringLiteral("Pierwsza"), QStringLiteral("Druga")}));
}

TEST(UpdateManifest, BrokenManifestsAndNamesLeadingElsewhereAreInvalid)
{
    // Wraps one package element in a minimal x64 updateInfo, so each case changes only the version
    // or the names.
    const auto info = [](const QByteArray& version, const QByteArray& package) {
        return "<u><updateInfo arch=\"x64\" version=\"" + version + "\" fileBase=\"https://h/\">" + package +
               "</updateInfo></u>";
    };
    // A version needs four parts, none of them empty, not all zero, and each within 16 bits, so
    // 70000 fails. The element name updateInfo must match in case. A name fails on any .. part, or
    // on a separator in cabFile or updateTarget. A base fails if it starts with a separator,
    // doubles one, or has a . part. The last case shows that a subfolder in base and in
    // updateSource is allowed.
    const struct
    {
        QByteArray text;
        Error error;
    } cases[] = {
        {"not xml", Error::NotXml},
        {"<u><updateInfo arch=\"x86\" version=\"1.0.0.0\"/></u>", Error::NoArch},
        {"<u><updateinfo arch=\"x64\" version=\"1.0.0.0\"/></u>", Error::NoArch},
        {info("1.0.0", ""), Error::BadVersion},
        {info("1.0.0.0", ""), Error::None},
        {info("1.0.0.", ""), Error::BadVersion},
        {info("0.0.0.0", ""), Error::BadVersion},
        {info("1.0.0.70000", ""), Error::BadVersion},
        {info("1.0.0.1", "<p cabFile=\"../x.cab\"/>"), Error::BadNames},
        {info("1.0.0.1", "<p cabFile=\"sub\\x.cab\"/>"), Error::BadNames},
        {info("1.0.0.1", "<p cabFile=\"..\"/>"), Error::BadNames},
        {info("1.0.0.1", "<p cabFile=\"x.cab\" base=\"..\\\"/>"), Error::BadNames},
        {info("1.0.0.1", "<p cabFile=\"x.cab\" base=\"\\plugins\\\"/>"), Error::BadNames},
        {info("1.0.0.1", "<p cabFile=\"x.cab\" base=\"/etc/\"/>"), Error::BadNames},
        {info("1.0.0.1", "<p cabFile=\"x.cab\" base=\"plugins\\\\sub\"/>"), Error::BadNames},
        {info("1.0.0.1", "<p cabFile=\"x.cab\" base=\"plugins/./sub\"/>"), Error::BadNames},
        {info("1.0.0.1", "<p cabFile=\"x.cab\" updateSource=\"../../x\" updateTarget=\"a\"/>"), Error::BadNames},
        {info("1.0.0.1", "<p cabFile=\"x.cab\" updateSource=\"a\" updateTarget=\"../*\"/>"), Error::BadNames},
        {info("1.0.0.1", "<p cabFile=\"x.cab\" updateSource=\"a\" updateTarget=\"sub\\*\"/>"), Error::BadNames},
        {info("1.0.0.1", "<p cabFile=\"x.cab\" base=\"plugins/sub\" updateSource=\"a/b\" updateTarget=\"*.plug\"/>"),
         Error::None},
    };
    for (const auto& c : cases) {
        UpdateManifest manifest;
        EXPECT_EQ(UpdateManifest::Read(c.text, manifest), c.error) << c.text.constData();
        if (c.error != Error::None) {
            // A rejected manifest must not leave behind packages from a partial read.
            EXPECT_TRUE(manifest.packages.empty()) << c.text.constData();
        }
    }
    EXPECT_EQ(UpdateManifest::ErrorLine(Error::BadVersion), QStringLiteral("\tERROR, Invalid version info!"));
    EXPECT_EQ(UpdateManifest::ErrorLevel(Error::NotXml), 6);
}
