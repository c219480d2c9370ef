// Record lists written in the serializer's exact form and read back from any document of that form.
#include "platform/xml.h"

#include <gtest/gtest.h>

namespace tv {
namespace {

// The order here is a contract: record() pairs its values with these names by index, and the
// expected records in the tests are built in this order even where a document lists its elements
// differently.
const std::vector<std::string> kFields = {"myName", "myName_Shape", "myName_Color_Main", "myName_Color_Thumb",
                                          "myName_Color_Weights"};

// Takes values by position. A short list is padded with nullopt, so record({}) holds five absent
// fields rather than no fields, and values past the fifth are ignored. An empty string and nullopt
// are different inputs: the first stands for an element without text, the second for an element
// that isn't there.
XmlRecord record(std::vector<std::optional<std::string>> values) {
    XmlRecord r;
    for (size_t i = 0; i < kFields.size(); ++i)
        r.fields.emplace_back(kFields[i], i < values.size() ? values[i] : std::nullopt);
    return r;
}

// Uses the same root and item names that the tests pass to serializeRecordList, so a written list
// can be read straight back.
XmlReadResult read(std::string_view text) {
    return deserializeRecordList(text, "ArrayOfMySpinner_Properties", "MySpinner_Properties", kFields);
}

// The exact text the serializer produces: declaration, namespaces, indentation, empty elements.
const char* const kCanonical = R"(<?xml version="1.0" encoding="utf-16"?>
<ArrayOfMySpinner_Properties xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:xsd="http://www.w3.org/2001/XMLSchema">
  <MySpinner_Properties>
    <myName>Custom 1</myName>
    <myName_Shape>Gear</myName_Shape>
    <myName_Color_Main>Blue</myName_Color_Main>
    <myName_Color_Thumb>Green</myName_Color_Thumb>
    <myName_Color_Weights>Rainbow</myName_Color_Weights>
  </MySpinner_Properties>
  <MySpinner_Properties>
    <myName>Fish &amp; Chips &lt;3 "quoted" &gt;</myName>
    <myName_Shape />
    <myName_Color_Weights>Black</myName_Color_Weights>
  </MySpinner_Properties>
  <MySpinner_Properties />
</ArrayOfMySpinner_Properties>)";

// Built during static initialisation through record(), which reads kFields, so this has to stay
// below kFields. In the second record "" matches the self-closed myName_Shape, the two nullopt
// fields match elements left out altogether, and the third record, all absent, matches the bare
// self-closed item.
const std::vector<XmlRecord> kCanonicalRecords = {
    record({"Custom 1", "Gear", "Blue", "Green", "Rainbow"}),
    record({R"(Fish & Chips <3 "quoted" >)", "", std::nullopt, std::nullopt, "Black"}),
    record({}),
};

// The comparison is byte for byte, including the two-space indents and the lack of a line end
// after the closing root tag.
TEST(Xml, WritesTheExactFormAndReadsItBack) {
    EXPECT_EQ(serializeRecordList("ArrayOfMySpinner_Properties", "MySpinner_Properties", kCanonicalRecords),
              kCanonical);
    const XmlReadResult back = read(kCanonical);
    // Stops here on failure, since records[1] is indexed below.
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(back.records, kCanonicalRecords);
    EXPECT_EQ(back.records[1].get("myName_Shape"), std::optional<std::string>(""));
    EXPECT_EQ(back.records[1].get("myName_Color_Main"), std::nullopt);
}

// Without records the root closes itself but keeps both namespace declarations.
TEST(Xml, EmptyListIsAnEmptyRootAndReadsBackEmpty) {
    const std::string text = serializeRecordList("ArrayOfMySpinner_Properties", "MySpinner_Properties", {});
    EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"utf-16\"?>\n<ArrayOfMySpinner_Properties "
                    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" />");
    const XmlReadResult back = read(text);
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_TRUE(back.records.empty());
}

// Each value is one that a careless writer or reader would alter. Blanks alone must not be dropped
// as indentation, and XML folds a raw CR LF into LF, so the CR has to survive. The accented text
// is UTF-8 bytes although the declaration names utf-16.
TEST(Xml, AwkwardValuesRoundTrip) {
    const std::vector<std::string> values = {
        "a&b<c>d",  "]]>",       "&amp; literally",          "  padded  ",          "   ", "line\nbreak",
        "cr\r\nlf", "tab\there", "Gr\xC3\xBCn \xE2\x9C\xA8", "'single' \"double\"",
    };
    for (const std::string& v : values) {
        // The plain second field shows that an awkward value doesn't spill into its neighbour.
        const std::vector<XmlRecord> records = {record({v, "Standard"})};
        const XmlReadResult back =
            read(serializeRecordList("ArrayOfMySpinner_Properties", "MySpinner_Properties", records));
        ASSERT_TRUE(back.ok) << back.error;
        EXPECT_EQ(back.records, records) << "value: " << v;
    }
}

// XML 1.0 has no way to carry U+0001, not even as a character reference, so this value doesn't
// round trip: the one byte comes back as U+FFFD, the three bytes EF BF BD.
TEST(Xml, ControlCharactersAreReplacedSoTheDocumentStaysReadable) {
    const std::string text =
        serializeRecordList("ArrayOfMySpinner_Properties", "MySpinner_Properties", {record({"a\x01z"})});
    const XmlReadResult back = read(text);
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(back.records[0].get("myName"), "a\xEF\xBF\xBDz");
}

TEST(Xml, ReadsHandWrittenDocumentsOfTheSameForm) {
    // CRLF line ends, tabs, another order, comments, CDATA, unknown elements, nil and a BOM.
    const std::string text =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-16\"?>\r\n"
        "<!-- saved by hand -->\r\n"
        "<ArrayOfMySpinner_Properties xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\">\r\n"
        "\t<MySpinner_Properties><myName_Color_Main>Red</myName_Color_Main>"
        "<myName>Two</myName><extra><myName>ignored</myName></extra></MySpinner_Properties>\r\n"
        "\t<Other><myName>not a record</myName></Other>\r\n"
        "\t<MySpinner_Properties>\r\n"
        "\t\t<myName><![CDATA[a & <b>]]></myName>\r\n"
        "\t\t<myName_Shape i:nil=\"true\" />\r\n"
        "\t\t<myName_Color_Main></myName_Color_Main>\r\n"
        "\t\t<myName_Color_Thumb>first</myName_Color_Thumb>\r\n"
        "\t\t<myName_Color_Thumb>second</myName_Color_Thumb>\r\n"
        "\t</MySpinner_Properties>\r\n"
        "</ArrayOfMySpinner_Properties>\r\n";
    const XmlReadResult back = read(text);
    ASSERT_TRUE(back.ok) << back.error;
    // The nested myName and the Other element leave no trace, nil gives an absent field whatever
    // prefix the namespace has, an open and close pair gives "", and of the two Thumb elements the
    // first wins.
    EXPECT_EQ(back.records, (std::vector<XmlRecord>{record({"Two", std::nullopt, "Red"}),
                                                    record({"a & <b>", std::nullopt, "", "first"})}));
}

// Messages are matched by a part of their text, so the wording around it may change. In the fourth
// case the stray closing tag stands on the third line, which the error has to name.
TEST(Xml, RejectsWhatIsNotAListDocument) {
    struct Case {
        const char* text;
        const char* errorPart;
    };
    const Case cases[] = {
        {"", "No document element"},
        {"just text", "No document element"},
        {"<ArrayOfMySpinner_Properties>\n  <MySpinner_Properties>\n    <myName>x</myName>\n",
         "not a well-formed XML document"},
        {"<ArrayOfMySpinner_Properties>\n  <MySpinner_Properties>\n  </Oops>\n</ArrayOfMySpinner_Properties>",
         "line 3, column"},
        {"<ArrayOfMySpinner_Properties /><ArrayOfMySpinner_Properties />", "more than one top-level element"},
        {"<ArrayOfSomethingElse><MySpinner_Properties /></ArrayOfSomethingElse>",
         "root element is <ArrayOfSomethingElse>, expected <ArrayOfMySpinner_Properties>"},
    };
    for (const Case& c : cases) {
        const XmlReadResult r = read(c.text);
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_NE(r.error.find(c.errorPart), std::string::npos)
            << "input: " << c.text << "\nerror: " << r.error;
        // A failed read hands out nothing, even when the text broke off after a field had been
        // read, as in the third case.
        EXPECT_TRUE(r.records.empty());
    }
}

} // namespace
} // namespace tv
