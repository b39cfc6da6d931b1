#pragma once
// Proposes the number of the next delivery note or purchase document from the per-period
// counters of djno, and advances a counter after a document is stored.
//
// A number is a prefix and a sequence of at least four digits (0001 ... 9999, then 10000 ...).
// Delivery prefixes follow 月天格式: year+month, year+month+day, or the custom prefix; the
// purchase number is "JH" + year + month. Reading and changing the counter happens in one
// immediate transaction, so two programs on the same database never advance to the same
// number, and the counter is never moved backwards.
//
// ShowNextNumber and AdvanceNumber: capitalised only because that is how the studio's
// procedures name them; the names are kept so that a procedure and its code read alike. Other
// names follow the usual style.

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

namespace zentavo {

class DataStore;

class DocumentNumbering {
public:
    enum class Kind { Delivery, Purchase };
    using TextSource = std::function<QString()>;
    using Clock = std::function<QDate()>;
    using Display = std::function<void(const QString &number)>;

    // Values of 月天格式 (the company row's numbering mode), as stored.
    static QString monthlyMode() { return QStringLiteral("每月从1开始"); }
    static QString dailyMode() { return QStringLiteral("每天从1开始"); }
    static QString customMode() { return QStringLiteral("自定格式"); }
    // 月天格式 as stored in the company row (empty without one).
    static QString storedMode(DataStore &store);

    explicit DocumentNumbering(DataStore &store, Kind kind = Kind::Delivery);

    // Where the custom prefix comes from: the company window's zdgs edit, so that an unsaved
    // change there already counts. Without a source the prefix is empty.
    void setCustomPrefixSource(TextSource source) { m_customPrefix = std::move(source); }
    // Where 月天格式 comes from (the company window passes its own, unsaved edits included); by
    // default storedMode().
    void setModeSource(TextSource source) { m_mode = std::move(source); }
    // Today's date; by default the system date.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    // Called with every new proposal (the window writes it into its number box and focuses it).
    void setDisplay(Display display) { m_display = std::move(display); }

    // Computes the next number, resynchronising the counter with the greatest number stored
    // today. Returns nothing, with a message, when that number does not end in digits; the
    // counter is then left as it was and the number box keeps its text.
    std::optional<QString> ShowNextNumber();
    // Counts the stored document, then proposes the next number as ShowNextNumber does.
    std::optional<QString> AdvanceNumber();

    // The number proposed last; a box that still holds it holds the proposal.
    QString lastProposal() const { return m_lastProposal; }
    // The first number from the proposal on that taken() does not claim, with the counter
    // moved to it (another program may have stored the proposal meanwhile); it becomes the
    // proposal. Shows nothing.
    std::optional<QString> freeNumber(const std::function<bool(const QString &)> &taken);

    // The prefix a number gets today.
    QString prefix() const;
    // The sequence part: at least four digits.
    static QString sequenceText(qint64 n);

private:
    std::optional<QString> propose(bool advance, bool show = true);

    DataStore &m_store;
    Kind m_kind;
    TextSource m_customPrefix;
    TextSource m_mode;
    Clock m_clock;
    Display m_display;
    QString m_lastProposal;
};

} // namespace zentavo
