#pragma once
// The barcode label sheet: a template of numbered label slots, of which a print shows as many
// as the user asks for.

#include <QStringList>
#include <optional>

namespace zentavo {

class ReportEngine;
struct ReportTemplate;

class BarcodeLabels {
public:
    // The six objects of slot n, in the order they are hidden.
    static QStringList slotObjects(int slot);
    // The highest slot number any object of the template carries.
    static int slotCount(const ReportTemplate &tpl);
    // Hides every slot above count that the loaded template has (all of them for a count of
    // 0 or less); objects a template lacks are skipped. Returns the slots left showing.
    static int hideUnused(ReportEngine &engine, int count);
    // The typed count as a whole number; none for anything else (blanks around are allowed).
    static std::optional<int> parseCount(const QString &text);
};

} // namespace zentavo
