// The report: records per network section, conversions merged and removed, the XML document against a
// golden text, and the page the shipped stylesheet makes of it.
#include <gtest/gtest.h>

#include <string>

#include "common/MessageDialog.h"
#include "common/XmlWinParser.h"
#include "dtm/vantra/exchange/ExchangeReport.h"
#include "dtm/vantra/exchange/ExchangeTime.h"
#include "platform/archive/archive.h"
#include "platform/text/codec.h"

namespace {

// Turns the report's UTF-16 texts into UTF-8, so the tests can search them with plain string
// literals and a failed check prints readable text. CStdStr<WCHAR> values are passed to it as well
// as u16 strings.
std::string Narrow(const std::u16string& text) { return korvel::text::Utf16ToUtf8(text); }

// 24 December 2012, 18:45 in the zone of the test run is not needed: the clock is fixed in UTC.
class FixedZone {
 public:
  // The C library may go on using a zone it has already read, so a changed TZ is only sure to
  // count after tzset(). The two calls therefore belong together, in this order, here and in the
  // destructor.
  FixedZone() {
    setenv("TZ", "UTC", 1);
    tzset();
  }
  ~FixedZone() {
    unsetenv("TZ");
    tzset();
  }
};

// Gives each test a fresh report with a fixed time. The order of the members matters: zone is
// built before report and destroyed after it, so UTC holds for the report's whole life.
class ReportTest : public ::testing::Test {
 protected:
  ReportTest() {
    // 1356374700 is 15698 days of 86400 seconds plus 67500 seconds, which is 18 h 45 min. The
    // golden text holds this moment as "24.12.2012 18:45", so a change here has to be made there
    // too.
    report.SetClock([] { return korvel::exchange::TimeValue{1356374700}; });  // 24.12.2012 18:45 UTC
  }
  FixedZone zone;
  CParameterExportImportReportHandling report;
};

// Counts the places where what begins. The search resumes one character after the last hit, not
// after its end, so overlapping hits count too: "aa" is found twice in "aaa". The cell tags
// counted below cannot overlap, so for them this is the plain number of cells.
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

TEST_F(ReportTest, RecordsSortedPerSectionAndHasReport) {
  EXPECT_FALSE(report.HasReport());
  report.AddRemark(u"only a remark");
  report.SetVersions(1, 2);
  // Remarks from AddRemark and versions only accompany other records; neither makes a report by
  // itself. A message from AddFileMessage does, as the last test shows.
  EXPECT_FALSE(report.HasReport());
  // The records are added out of order on purpose. They must come out by index first and subindex
  // second, so 0x1000/2 precedes 0x2000/1, and 0xFFFF/0xFF lands at the end.
  report.AddObjectError(1, 0x2000, 1, u"B", u"1", 5, u"second");
  report.AddObjectError(1, 0xFFFF, 0xFF, u"General", u"", -1, u"last");
  report.AddObjectError(1, 0x1000, 2, u"A2", u"1", 5, u"first");
  report.AddObjectError(1, 0x1000, 1, u"A1", u"1", 5, u"first");
  // Has the same index and subindex as the record before it. Equal keys are neither merged nor
  // swapped: the later record goes behind the earlier one.
  report.AddObjectError(1, 0x1000, 1, u"A1 again", u"1", 5, u"kept after");
  // The name decides which section the following records go to. Records added before any name was
  // set are in the section with the empty name, and going back to that name below opens no third
  // section.
  report.SetCurrentNetworkName(u"Slave Network");
  report.AddObjectError(2, 0x3000, 0, u"Other section", u"", 7, u"read");
  report.SetCurrentNetworkName(u"");
  EXPECT_TRUE(report.HasReport());
  ASSERT_EQ(report.GetNetworks().size(), 2u);
  // This refers into the report's own section, so it is read before Reset() further down empties
  // the report.
  const auto& errors = report.GetNetworks()[0]->objectErrors;
  std::vector<std::string> names;
  for (const auto& e : errors) names.push_back(Narrow(e->parameterName));
  EXPECT_EQ(names, (std::vector<std::string>{"A1", "A1 again", "A2", "B", "General"}));
  EXPECT_EQ(report.GetNetworks()[1]->name, CStdStr<WCHAR>(u"Slave Network"));
  // The first device and file errors win.
  EXPECT_TRUE(report.SetDeviceError(1, u"first"));
  EXPECT_FALSE(report.SetDeviceError(2, u"second"));
  EXPECT_EQ(report.GetDeviceError()->description, CStdStr<WCHAR>(u"first"));
  EXPECT_TRUE(report.SetFileError(2, u"a.dcf", u"disk"));
  EXPECT_FALSE(report.SetFileError(1, u"b.dcf", u"other"));
  report.Reset();
  EXPECT_FALSE(report.HasReport());
  // Reset() also forgets the stored device error, so the next one counts as the first again and is
  // accepted.
  EXPECT_TRUE(report.SetDeviceError(2, u"after reset"));
}

TEST_F(ReportTest, ConversionsMergeAndLeaveWhenBackToTheOldValue) {
  // The three calls leave two records. Subindex 2 goes from 100 to 3200 and then from 3200 to
  // 6400, which becomes one record with new value 6400 and new version 0x2110. Subindex 1 was
  // added later but sorts ahead of it.
  report.AddObjectConversion(0x60FB, 2, u"Gain", 0x2033, 0x2100, u"100", u"3200");
  report.AddObjectConversion(0x60FB, 1, u"Gain", 0x2033, 0x2100, u"5", u"10");
  report.AddObjectConversion(0x60FB, 2, u"Gain", 0x2100, 0x2110, u"3200", u"6400");
  auto& list = report.GetNetworks()[0]->objectConversions;
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->subIndex, 1);
  EXPECT_EQ(list[1]->newValue, CStdStr<WCHAR>(u"6400"));
  EXPECT_EQ(list[1]->newVersion, 0x2110);
  // Takes subindex 2 back to 100, the old value of its merged record. Nothing has changed overall,
  // so the record is dropped and only subindex 1 stays.
  report.AddObjectConversion(0x60FB, 2, u"Gain", 0x2110, 0x2033, u"6400", u"100");
  ASSERT_EQ(list.size(), 1u);
  // Equal old and new values alone don't remove a record. There is no earlier conversion of 0x2001
  // to merge with, so 7 to 7 is kept and the list grows to two.
  report.AddObjectConversion(0x2001, 0, u"Same", 1, 2, u"7", u"7");
  EXPECT_EQ(list.size(), 2u);
}

TEST_F(ReportTest, DocumentAgainstGoldenText) {
  report.SetHeader(u"params.dcf", u"LIRAK2 [Node 5]", u"Parameter Download Report");
  // Names the same file as the header, so the golden text has no FileName element in
  // FileErrorReport. The last test covers a different file.
  report.SetFileError(2, u"params.dcf", u"Disk full");
  // The kinds 3 and 4 of these two errors share one WriteObjectErrorReport block. The code -1
  // gives an empty ErrorCode element, and the empty value of the next error gives an empty Value;
  // the elements themselves stay in the row.
  report.AddObjectError(3, 0x1000, 0, u"Device Type", u"0x00020192", -1, u"Internal Error");
  report.AddObjectError(4, 0x2000, 1, u"Mode", u"", 0x06020000, u"Object does not exist");
  // Versions belong to the section that is current when they are set. The unnamed section shows
  // 0x2033 and 0x2121, while Master Network, selected later, shows 0x0000 for both. The conversion
  // row keeps its own pair, 0x2033 and 0x2100.
  report.SetVersions(0x2033, 0x2121);
  report.AddObjectConversion(0x60FB, 2, u"Gain", 0x2033, 0x2100, u"100", u"3200");
  report.AddRemark(u"Tune again");
  report.SetCurrentNetworkName(u"Master Network");
  // The indexes and subindexes passed here don't appear in the document; a DirectAddressConversion
  // row holds just the names and addresses.
  report.AddDirectAddressConversion(u"In1", 0x6000, 1, u"%IB0", u"In1", 0x6000, 2, u"%IB1");
  CStdStr<WCHAR> xml;
  ASSERT_TRUE(report.BuildReportXml(xml));
  const std::string golden =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<ParameterExportImportReport>\n"
      "\t<ReportHeader>\n"
      "\t\t<Title>Parameter Download Report</Title>\n"
      "\t\t<Date>\n"
      "\t\t\t<Label element=\"Date\">Date</Label>\n"
      "\t\t\t<Value>24.12.2012 18:45</Value>\n"
      "\t\t</Date>\n"
      "\t\t<File>\n"
      "\t\t\t<Label element=\"File\">File</Label>\n"
      "\t\t\t<Value>params.dcf</Value>\n"
      "\t\t</File>\n"
      "\t\t<Device>\n"
      "\t\t\t<Label element=\"Device\">Device</Label>\n"
      "\t\t\t<Value>LIRAK2 [Node 5]</Value>\n"
      "\t\t</Device>\n"
      "\t</ReportHeader>\n"
      "\t<FileErrorReport>\n"
      "\t\t<Title>Error Storing File</Title>\n"
      "\t\t<Description>Disk full</Description>\n"
      "\t</FileErrorReport>\n"
      "\t<Network>\n"
      "\t\t<Name/>\n"
      "\t\t<WriteObjectErrorReport>\n"
      "\t\t\t<Title>Error Writing Values to File</Title>\n"
      "\t\t\t<Label element=\"Index\">Index</Label>\n"
      "\t\t\t<Label element=\"SubIndex\">Sub</Label>\n"
      "\t\t\t<Label element=\"ParameterName\">Parameter Name</Label>\n"
      "\t\t\t<Label element=\"Value\">Value</Label>\n"
      "\t\t\t<Label element=\"ErrorCode\">Error Code</Label>\n"
      "\t\t\t<Label element=\"ErrorDescription\">Error Description</Label>\n"
      "\t\t\t<ObjectError>\n"
      "\t\t\t\t<Index>0x1000</Index>\n"
      "\t\t\t\t<SubIndex>0x00</SubIndex>\n"
      "\t\t\t\t<ParameterName>Device Type</ParameterName>\n"
      "\t\t\t\t<Value>0x00020192</Value>\n"
      "\t\t\t\t<ErrorCode/>\n"
      "\t\t\t\t<ErrorDescription>Internal Error</ErrorDescription>\n"
      "\t\t\t</ObjectError>\n"
      "\t\t\t<ObjectError>\n"
      "\t\t\t\t<Index>0x2000</Index>\n"
      "\t\t\t\t<SubIndex>0x01</SubIndex>\n"
      "\t\t\t\t<ParameterName>Mode</ParameterName>\n"
      "\t\t\t\t<Value/>\n"
      "\t\t\t\t<ErrorCode>0x06020000</ErrorCode>\n"
      "\t\t\t\t<ErrorDescription>Object does not exist</ErrorDescription>\n"
      "\t\t\t</ObjectError>\n"
      "\t\t</WriteObjectErrorReport>\n"
      "\t\t<ObjectConversionReport>\n"
      "\t\t\t<Title>Parameter Values Converted</Title>\n"
      "\t\t\t<Label element=\"Index\">Index</Label>\n"
      "\t\t\t<Label element=\"SubIndex\">Sub</Label>\n"
      "\t\t\t<Label element=\"ParameterName\">Parameter Name</Label>\n"
      "\t\t\t<Label element=\"Version\">Software Version</Label>\n"
      "\t\t\t<Label element=\"OldVersion\">Old Version</Label>\n"
      "\t\t\t<Label element=\"NewVersion\">New Version</Label>\n"
      "\t\t\t<Label element=\"OldValue\">Old Value</Label>\n"
      "\t\t\t<Label element=\"NewValue\">New Value</Label>\n"
      "\t\t\t<OldVersion>0x2033</OldVersion>\n"
      "\t\t\t<NewVersion>0x2121</NewVersion>\n"
      "\t\t\t<ObjectConversion>\n"
      "\t\t\t\t<Index>0x60FB</Index>\n"
      "\t\t\t\t<SubIndex>0x02</SubIndex>\n"
      "\t\t\t\t<ParameterName>Gain</ParameterName>\n"
      "\t\t\t\t<OldVersion>0x2033</OldVersion>\n"
      "\t\t\t\t<NewVersion>0x2100</NewVersion>\n"
      "\t\t\t\t<OldValue>100</OldValue>\n"
      "\t\t\t\t<NewValue>3200</NewValue>\n"
      "\t\t\t</ObjectConversion>\n"
      "\t\t\t<RemarkTitle>Remarks:</RemarkTitle>\n"
      "\t\t\t<ObjectConversionRemark>\n"
      "\t\t\t\t<Remark>Tune again</Remark>\n"
      "\t\t\t</ObjectConversionRemark>\n"
      "\t\t</ObjectConversionReport>\n"
      "\t</Network>\n"
      "\t<Network>\n"
      "\t\t<Name>Master Network</Name>\n"
      "\t\t<DirectAddressConversionReport>\n"
      "\t\t\t<Title>Direct Addresses Converted</Title>\n"
      "\t\t\t<Label element=\"Version\">Software Version</Label>\n"
      "\t\t\t<Label element=\"OldName\">Old Process Object</Label>\n"
      "\t\t\t<Label element=\"NewName\">New Process Object</Label>\n"
      "\t\t\t<Label element=\"OldAddress\">Old Direct Address</Label>\n"
      "\t\t\t<Label element=\"NewAddress\">New Direct Address</Label>\n"
      "\t\t\t<OldVersion>0x0000</OldVersion>\n"
      "\t\t\t<NewVersion>0x0000</NewVersion>\n"
      "\t\t\t<DirectAddressConversion>\n"
      "\t\t\t\t<OldName>In1</OldName>\n"
      "\t\t\t\t<OldAddress>%IB0</OldAddress>\n"
      "\t\t\t\t<NewName>In1</NewName>\n"
      "\t\t\t\t<NewAddress>%IB1</NewAddress>\n"
      "\t\t\t</DirectAddressConversion>\n"
      "\t\t</DirectAddressConversionReport>\n"
      "\t</Network>\n"
      "</ParameterExportImportReport>\n\n";
  // Compares the whole text, so tabs, the order of elements and the two line ends at the close
  // count as well. Any change to the document's layout needs the same change in the golden text.
  EXPECT_EQ(Narrow(xml), golden);
}

TEST_F(ReportTest, PageFromTheShippedStylesheet) {
  // The header, the names and the descriptions carry markup characters, so that the checks below
  // can tell escaped text from real tags.
  report.SetHeader(u"<b>params</b>.dcf", u"A & B", u"Parameter Upload Report");
  report.AddObjectError(2, 0x2000, 1, u"<b>bold</b>", u"&amp;", 5, u"<script>x</script>");
  report.AddObjectError(2, 0x2001, 0, u"Second", u"", 6, u"");
  report.SetDeviceError(1, u"Store failed");
  CStdStr<WCHAR> html;
  ASSERT_TRUE(report.BuildReportText(html));
  const std::string page = Narrow(html);
  // Well-formed: the page loads as a document.
  CXmlWinParser parser;
  // The XML parser accepts only well-formed input, so this also fails on an unclosed tag or a bare
  // ampersand that a browser would let pass.
  ASSERT_TRUE(parser.LoadXml(html)) << page;
  EXPECT_NE(page.find("<title>Parameter Upload Report</title>"), std::string::npos);
  EXPECT_NE(page.find("<h1>Parameter Upload Report</h1>"), std::string::npos);
  EXPECT_NE(page.find("<th class=\"infosCol\">Date:</th>"), std::string::npos);
  EXPECT_NE(page.find("<hr class=\"limiter\""), std::string::npos);
  EXPECT_NE(page.find("<span class=\"title\">Error Saving Parameters</span>"), std::string::npos);
  EXPECT_NE(page.find("<span class=\"title\">Error Reading Values from Device</span>"), std::string::npos);
  EXPECT_NE(page.find("class=\"tablehdr Index\">Index</th>"), std::string::npos);
  EXPECT_NE(page.find("class=\"tablehdr Sub\">Sub</th>"), std::string::npos);
  EXPECT_NE(page.find("class=\"tablehdr ErrorCode\">Error Code</th>"), std::string::npos);
  // A reading section has no value column.
  EXPECT_EQ(page.find("tablehdr Value"), std::string::npos);
  // Texts from files and controllers are shown as text, never as markup.
  EXPECT_NE(page.find("&lt;b&gt;bold&lt;/b&gt;"), std::string::npos);
  EXPECT_NE(page.find("&lt;b&gt;params&lt;/b&gt;.dcf"), std::string::npos);
  EXPECT_NE(page.find("A &amp; B"), std::string::npos);
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  // The second row leaves out its empty cells: four data cells instead of five.
  EXPECT_EQ(Count(page, "<td class=\"tablerwd\">"), 5u + 4u);
  EXPECT_NE(page.find("font-family: Verdana"), std::string::npos);

  // Hides the subindex along with the index, so each row loses two cells: 5 + 4 becomes 3 + 2. The
  // second build replaces the text in html; had it been appended, the old index heading would
  // still be found.
  report.showIndexColumns = 0;
  ASSERT_TRUE(report.BuildReportText(html));
  const std::string withoutIndex = Narrow(html);
  EXPECT_EQ(withoutIndex.find("tablehdr Index"), std::string::npos);
  EXPECT_EQ(withoutIndex.find("0x2000"), std::string::npos);
  EXPECT_EQ(Count(withoutIndex, "<td class=\"tablerwd\">"), 3u + 2u);
}

TEST_F(ReportTest, ConversionPageWithRemarksAndVersions) {
  report.AddObjectConversion(0x60FB, 2, u"Gain", 0x2033, 0x2100, u"100", u"3200");
  report.AddRemark(u"Tune again");
  CStdStr<WCHAR> html;
  ASSERT_TRUE(report.BuildReportText(html));
  const std::string page = Narrow(html);
  // The line shows the versions of the section, which stay at zero without SetVersions; the 0x2033
  // and 0x2100 of the conversion itself don't fill them. The arrow's > arrives escaped.
  EXPECT_NE(page.find("Software Version0x0000 -&gt; 0x0000"), std::string::npos) << page;
  EXPECT_NE(page.find("<th class=\"tablerwdnobottombold\">Remarks:</th>"), std::string::npos);
  EXPECT_NE(page.find("<td class=\"tablerwdnobottom\">- Tune again</td>"), std::string::npos);
}

TEST_F(ReportTest, ShowReportHandsTheViewerUtf16OrTellsTheFailure) {
  // Collects the messages that would otherwise be shown to the user, so the test can check that
  // success raises none and failure exactly one.
  korvel::common::ScriptedMessagePresenter presenter;
  report.AddObjectError(1, 0x2000, 0, u"X", u"1", 1, u"e");
  report.htmlDisplay = 1;
  std::u16string shown;
  CStdStr<WCHAR> title;
  // The lambda stores into locals of this test by reference, so ShowReport() must not be called
  // with this viewer after they are gone. Its checks run inside ShowReport().
  report.SetViewer([&](CMemFile& file, const CStdStr<WCHAR>& t, int width, int height, bool html) {
    EXPECT_TRUE(html);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 500);
    title = t;
    const auto data = file.GetData();
    // Joins each pair of bytes with the low byte first: 0x3C, 0x00 becomes 0x003C, which is "<".
    // The bound i + 1 keeps the loop from reading past the end if the number of bytes is odd.
    for (std::size_t i = 0; i + 1 < data.size(); i += 2)
      shown.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    return true;
  });
  EXPECT_TRUE(report.ShowReport());
  EXPECT_EQ(title, CStdStr<WCHAR>(u"Report"));
  // The first unit is already the opening bracket, so no byte order mark precedes the text in the
  // file.
  EXPECT_EQ(shown.substr(0, 1), u"<");
  EXPECT_TRUE(presenter.Requests().empty());
  // Without a viewer ShowReport() returns false and asks for one message, though the records are
  // unchanged.
  report.SetViewer(nullptr);
  EXPECT_FALSE(report.ShowReport());
  ASSERT_EQ(presenter.Requests().size(), 1u);
  EXPECT_EQ(presenter.Requests()[0].text, CStdStr<WCHAR>(u"Failed Creating Report"));
}

TEST_F(ReportTest, WhatAFileToldIsInEveryFormOfTheReport) {
  // A remark alone makes a report; the same message twice is kept once, in the order the messages came.
  report.SetHeader(u"/home/u/in.dcf", u"Device", u"Parameter Conversion Report");
  report.AddFileMessage({2, u"/home/u/in.dcf", u"[Comments]", 0xFFFF, 0xFF, u"no <firmware> version"});
  EXPECT_TRUE(report.HasReport());
  report.AddFileMessage({1, u"/home/u/in.dcf", u"[1018sub3]", 0x1018, 3, u"not a number"});
  // Repeats the first message in every field, with another one in between. The list still has two
  // entries, so duplicates are found beyond the direct neighbour.
  report.AddFileMessage({2, u"/home/u/in.dcf", u"[Comments]", 0xFFFF, 0xFF, u"no <firmware> version"});
  ASSERT_EQ(report.GetNetworks().size(), 1u);
  ASSERT_EQ(report.GetNetworks()[0]->fileMessages.size(), 2u);
  // A store failure of a file other than the header's names that file; of the header's own it does not.
  report.SetFileError(2, u"/home/u/out.xdc", u"Error Storing File");

  CStdStr<WCHAR> xml;
  ASSERT_TRUE(report.BuildReportXml(xml));
  const std::string document = Narrow(xml);
  EXPECT_NE(document.find("<Title>Error Storing File</Title>\n\t\t<FileName>/home/u/out.xdc</FileName>\n"),
            std::string::npos)
      << document;
  // Not read first, then the remarks; each row names the file, the place, the object and the reason.
  const auto notRead = document.find("<Title>Not Read from File</Title>");
  const auto remarks = document.find("<Title>Remarks on the File</Title>");
  ASSERT_NE(notRead, std::string::npos);
  ASSERT_NE(remarks, std::string::npos);
  // The remark was added first, yet its block comes second: the blocks are ordered by the kind of
  // message, 1 before 2, not by arrival.
  EXPECT_LT(notRead, remarks);
  EXPECT_NE(document.find("<FileMessage>\n\t\t\t\t<File>/home/u/in.dcf</File>\n\t\t\t\t<Place>[1018sub3]</Place>\n"
                          "\t\t\t\t<Index>0x1018</Index>\n\t\t\t\t<SubIndex>0x03</SubIndex>\n"
                          "\t\t\t\t<Description>not a number</Description>\n"),
            std::string::npos)
      << document;

  CStdStr<WCHAR> text;
  ASSERT_TRUE(report.BuildPlainText(text));
  const std::string plain = Narrow(text);
  // Lines of the plain text end in CR LF, while the XML document above uses a bare line feed.
  EXPECT_NE(plain.find("Error Storing File: /home/u/out.xdc: Error Storing File\r\n"), std::string::npos) << plain;
  EXPECT_NE(plain.find("Not Read from File: /home/u/in.dcf [1018sub3] 0x1018 0x03 not a number\r\n"), std::string::npos)
      << plain;
  EXPECT_NE(plain.find("Remarks on the File: /home/u/in.dcf [Comments]"), std::string::npos) << plain;

  CStdStr<WCHAR> html;
  ASSERT_TRUE(report.BuildReportText(html));
  const std::string page = Narrow(html);
  CXmlWinParser parser;
  ASSERT_TRUE(parser.LoadXml(html)) << page;
  EXPECT_NE(page.find("<span class=\"title\">Not Read from File</span>"), std::string::npos) << page;
  EXPECT_NE(page.find("<th class=\"tablehdr\">Reason</th>"), std::string::npos);
  EXPECT_NE(page.find("<td class=\"tablerwd\">[1018sub3]</td>"), std::string::npos);
  EXPECT_NE(page.find("no &lt;firmware&gt; version"), std::string::npos);
  EXPECT_NE(page.find("/home/u/out.xdc"), std::string::npos);
  // Without the index columns every row still has its file, place and reason cells.
  report.showIndexColumns = 0;
  ASSERT_TRUE(report.BuildReportText(html));
  // Two messages with three cells each give six. The exact count also shows that the file error
  // above adds no cell of this class.
  EXPECT_EQ(Count(Narrow(html), "<td class=\"tablerwd\">"), 3u * 2u);
  report.Reset();
  EXPECT_FALSE(report.HasReport());
}
