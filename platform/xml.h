// XML documents of record lists in the standard form of a .NET XmlSerializer for a list type: a
// declaration, a root element per list, one element per record, one child element per present field.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tv {

/// One record: its fields in order, each a name and a value; nullopt means absent (no element), which
/// differs from an empty string (an empty element).
struct XmlRecord {
    std::vector<std::pair<std::string, std::optional<std::string>>> fields;

    /// The value of the first field named `name`; nullopt when absent or not listed.
    std::optional<std::string> get(std::string_view name) const;
    bool operator==(const XmlRecord&) const = default;
};

/// Writes `records` as
///
///     <?xml version="1.0" encoding="utf-16"?>
///     <rootName xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"
///     xmlns:xsd="http://www.w3.org/2001/XMLSchema">
///       <recordName>
///         <field>value</field>
///         <emptyField />
///       </recordName>
///     </rootName>
///
/// with two-space indentation and "\n" line ends, no final line end; an empty list or a record without
/// present fields is written as an empty element (`<rootName ... />`). Text is UTF-8 (the declaration
/// names the encoding a string writer reports, as that serializer writes it); & < > are escaped, quotes
/// kept, a carriage return written as &#xD; so it survives reading, and characters XML cannot hold
/// (controls other than tab, line feed and carriage return) replaced by U+FFFD. Names must be valid
/// XML names; they are written as given.
std::string serializeRecordList(std::string_view rootName, std::string_view recordName,
                                const std::vector<XmlRecord>& records);

/// The outcome of reading a record list: on success `records`, else `error` says what is wrong.
struct XmlReadResult {
    bool ok = false;
    std::string error;
    std::vector<XmlRecord> records;
};

/// Reads a document of the form above, whatever its indentation, line ends or declaration (the text is
/// read as UTF-8 even when the declaration says utf-16). Each child of the root named `recordName`
/// gives one record, in order, whose fields are `fieldNames` in that order: the text of the first child
/// element of that name (character data and CDATA joined), or absent when there is none or it carries
/// xsi:nil="true". Other elements are ignored. A document that is not well-formed, has more than one
/// top-level element, or whose root is not `rootName` gives ok = false and an error with its line and
/// column.
XmlReadResult deserializeRecordList(std::string_view text, std::string_view rootName,
                                    std::string_view recordName, const std::vector<std::string>& fieldNames);

} // namespace tv
