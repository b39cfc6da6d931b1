/*
 * Reads one named sheet of a .xls workbook through FreeXL into a SheetCollector, turning each cell
 * into text. readInProcess does the reading itself. On Unix, read forks a child that runs
 * readInProcess under CPU-time and core-file limits, serialises the status and the collected sheet
 * with QDataStream into a pipe, and exits. The parent drains the pipe against a deadline, kills
 * the child on timeout, and replays the rows into its own collector. A crash, nonzero exit,
 * timeout or unreadable answer becomes a Damaged error; if pipe or fork fails, the read runs in
 * this process instead.
 */
#include "bindings/xlsreader.h"

#include "bindings/celltext.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QFile>

#include <freexl.h>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace zentavo {

namespace {

// Closes the FreeXL handle on every return path of readInProcess, the early failures included; the
// destructor calls freexl_close only when the handle is non-null.
class FreeXlHandle {
public:
    ~FreeXlHandle()
    {
        if (handle)
            freexl_close(handle);
    }
    const void *handle = nullptr;
};

// Integers print as plain digits, doubles go through CellText::number, and date and datetime text
// passes through CellText::trimMidnight. Any other cell type gives an empty string, as does a
// text-bearing type whose text pointer is null.
QString cellText(const FreeXL_CellValue &v)
{
    switch (v.type) {
    case FREEXL_CELL_INT:
        return QString::number(v.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return CellText::number(v.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        return v.value.text_value ? QString::fromUtf8(v.value.text_value) : QString();
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
        return v.value.text_value ? CellText::trimMidnight(QString::fromUtf8(v.value.text_value))
                                  : QString();
    case FREEXL_CELL_TIME:
        return v.value.text_value ? QString::fromUtf8(v.value.text_value) : QString();
    default:
        return {};
    }
}

} // namespace

ReadStatus XlsReader::readInProcess(const QString &path, const QString &sheetName,
                                    SheetCollector &out)
{
    FreeXlHandle xl;
    const QByteArray name = QFile::encodeName(path);
    // The raw FreeXL return code is carried into the detail text.
    int rc = freexl_open(name.constData(), &xl.handle);
    if (rc != FREEXL_OK)
        return ReadStatus::fail(SheetError::Damaged,
                                QStringLiteral("FreeXL open error %1").arg(rc));

    unsigned int info = 0;
    // A failed query is not taken as encryption; only a successful answer other than
    // FREEXL_BIFF_PLAIN refuses the file.
    if (freexl_get_info(xl.handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
        info != FREEXL_BIFF_PLAIN)
        return ReadStatus::fail(SheetError::Damaged, QStringLiteral("workbook is encrypted"));

    unsigned int sheets = 0;
    if (freexl_get_info(xl.handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK)
        return ReadStatus::fail(SheetError::Damaged, QStringLiteral("no sheet list"));
    int found = -1;
    // Two passes: an exact match wins over a case-insensitive one, so with sheets "data" and
    // "Data" a request for "Data" picks the second. Names FreeXL cannot return are skipped rather
    // than failing.
    for (unsigned int i = 0; i < sheets && found < 0; ++i) {
        const char *utf8 = nullptr;
        if (freexl_get_worksheet_name(xl.handle, (unsigned short)i, &utf8) != FREEXL_OK || !utf8)
            continue;
        const QString n = QString::fromUtf8(utf8);
        if (n == sheetName)
            found = int(i);
    }
    for (unsigned int i = 0; i < sheets && found < 0; ++i) {
        const char *utf8 = nullptr;
        if (freexl_get_worksheet_name(xl.handle, (unsigned short)i, &utf8) != FREEXL_OK || !utf8)
            continue;
        if (QString::fromUtf8(utf8).compare(sheetName, Qt::CaseInsensitive) == 0)
            found = int(i);
    }
    if (found < 0)
        return ReadStatus::fail(SheetError::SheetMissing, sheetName);

    if (freexl_select_active_worksheet(xl.handle, (unsigned short)found) != FREEXL_OK)
        return ReadStatus::fail(SheetError::Damaged, QStringLiteral("cannot select sheet"));
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_worksheet_dimensions(xl.handle, &rows, &cols) != FREEXL_OK)
        return ReadStatus::fail(SheetError::Damaged, QStringLiteral("no sheet dimensions"));

    for (unsigned int r = 0; r < rows; ++r) {
        // A collector width of zero or more caps the columns read per row, and a negative width
        // reads all cols. With cols 10 and width 4, only columns 0 to 3 are read. The width is
        // looked up again for each row.
        const int width = out.width() < 0 ? int(cols) : qMin(int(cols), out.width());
        QStringList cells;
        cells.reserve(width);
        for (int c = 0; c < width; ++c) {
            FreeXL_CellValue v;
            rc = freexl_get_cell_value(xl.handle, r, (unsigned short)c, &v);
            // One unreadable cell fails the whole read; rows already added to out are not
            // withdrawn.
            if (rc != FREEXL_OK)
                return ReadStatus::fail(
                    SheetError::Damaged,
                    QStringLiteral("cell %1,%2: error %3").arg(r).arg(c).arg(rc));
            cells.append(cellText(v));
        }
        out.addRow(std::move(cells));
    }
    // A default-constructed ReadStatus stands for success.
    return {};
}

#ifdef Q_OS_UNIX

namespace {

// CPU seconds the child may use; the parent waits five seconds more in wall time before killing
// it.
constexpr int kChildSeconds = 30;

// Runs only in the forked child and never returns: it exits 0 after writing the whole answer and 2
// when a write fails.
[[noreturn]] void childRead(int fd, const QString &path, const QString &sheetName)
{
    // A crash here must end this process quietly, not run the parent's crash handlers.
    for (int sig : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL})
        ::signal(sig, SIG_DFL);
    // No core file, and the CPU limit ends the child once it has used kChildSeconds, so a loop
    // inside FreeXL cannot run on.
    const rlimit noCore = {0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    const rlimit cpu = {kChildSeconds, kChildSeconds};
    ::setrlimit(RLIMIT_CPU, &cpu);

    SheetCollector collector;
    ReadStatus status = XlsReader::readInProcess(path, sheetName, collector);
    // An oversized sheet is reported as damaged; the parent returns that status without using the
    // rows sent along with it.
    if (status.ok() && collector.tooLarge())
        status = ReadStatus::fail(SheetError::Damaged, QStringLiteral("sheet too large"));
    const SheetData data = collector.take(sheetName);
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // Field order here must match the read in XlsReader::read exactly: marker, error code, detail,
    // headings, rows.
    stream << quint32(0x5A584C53) << int(status.error) << status.detail << data.headings
           << data.rows;
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    // write may take only part of a large answer, so this loops until every byte is sent and
    // retries calls interrupted by a signal.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        // _exit rather than exit, so the atexit handlers and static destructors copied from the
        // parent do not run in the child.
        if (n <= 0)
            ::_exit(2);
        p += n;
        left -= n;
    }
    ::_exit(0);
}

} // namespace

ReadStatus XlsReader::read(const QString &path, const QString &sheetName, SheetCollector &out)
{
    int fds[2];
    // Without a pipe, or below without a child process, the read falls back to the in-process
    // path.
    if (::pipe(fds) != 0)
        return readInProcess(path, sheetName, out);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return readInProcess(path, sheetName, out);
    }
    // The child keeps only the write end. The parent closes its own copy of that end, so its read
    // loop sees end-of-file once the child exits.
    if (pid == 0) {
        ::close(fds[0]);
        childRead(fds[1], path, sheetName);
    }
    ::close(fds[1]);

    QByteArray bytes;
    bool timedOut = false;
    // The wall-clock budget is five seconds above the child's CPU limit, which covers time the
    // child spends off the CPU.
    QDeadlineTimer deadline(std::chrono::seconds(kChildSeconds + 5));
    char buffer[65536];
    for (;;) {
        pollfd pfd = {fds[0], POLLIN, 0};
        // Each poll waits at most one second, so the deadline is checked even while the child
        // writes nothing.
        const int ready = ::poll(&pfd, 1, int(qMin<qint64>(deadline.remainingTime(), 1000)));
        if (ready < 0 && errno != EINTR)
            break;
        // This branch handles a timeout or an interrupted poll. The loop stops only once the
        // deadline has passed; otherwise it polls again.
        if (ready <= 0) {
            if (deadline.hasExpired()) {
                timedOut = true;
                break;
            }
            continue;
        }
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 is end-of-file. A read error also ends the loop, and the exit status below
        // decides the outcome.
        if (n <= 0)
            break;
        bytes.append(buffer, qsizetype(n));
    }
    ::close(fds[0]);
    if (timedOut)
        ::kill(pid, SIGKILL);
    int wstatus = 0;
    // Reaping the child, with retries on EINTR, leaves no zombie. The status separates a clean
    // exit from a crash or a death by the CPU-limit signal.
    while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    if (timedOut || !WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0)
        return ReadStatus::fail(SheetError::Damaged, QStringLiteral("the workbook reader failed"));

    QDataStream stream(bytes);
    quint32 magic = 0;
    int error = 0;
    ReadStatus status;
    QStringList headings;
    QList<QStringList> rows;
    stream >> magic >> error >> status.detail >> headings >> rows;
    // Catches a short or malformed answer even after a clean exit.
    if (stream.status() != QDataStream::Ok || magic != 0x5A584C53)
        return ReadStatus::fail(SheetError::Damaged, QStringLiteral("no answer from the reader"));
    status.error = SheetError(error);
    if (!status.ok())
        return status;
    // The headings are added back as the first row, ahead of the data rows.
    out.addRow(headings);
    for (QStringList &row : rows)
        out.addRow(std::move(row));
    return status;
}

#else

// Without fork, reading always happens in this process.
ReadStatus XlsReader::read(const QString &path, const QString &sheetName, SheetCollector &out)
{
    return readInProcess(path, sheetName, out);
}

#endif

} // namespace zentavo
