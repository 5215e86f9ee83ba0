#include "HtmlRebuild_p.h"

#include "DoctypeMode_p.h"
#include "HtmlEncoding_p.h"
#include "HtmlTagScan_p.h"
#include "KeptCharacters_p.h"
#include "MarkupBounds_p.h"

#include <gumbo.h>

#include <algorithm>
#include <csetjmp>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <link.h>
#include <malloc.h>
#include <pthread.h>
#include <ucontext.h>
#include <unistd.h>

namespace {

class ParserMemory;

// The parse the timer watches on this thread, for the timer's handler: in the thread's first
// block of such variables, which a signal handler reads without the dynamic linker's help.
__attribute__((tls_model("initial-exec"))) thread_local ParserMemory *t_watched = nullptr;

// Every block the parser takes, freed together: the parser frees its tree by recursing into it,
// which a tree deeper than the bounds would take past the thread's stack. The parser cannot be
// stopped, and some pages make it work in the square of their length (each of many nested
// elements looks through all those open around it, some of them without asking for memory):
// the parse is left by a jump out of the parser's own frames (which own nothing but what this
// memory holds) once cancelled, once the blocks it holds would pass HtmlRebuild::ParserBytes
// (each block counted at the size the C library gives it; the parser has no path that resizes
// a block: it takes a new one, copies and frees the old) or once the thread's processor time
// passes the parse's share.
// On a page of some length a timer of the thread's processor time also looks every few
// milliseconds, and leaves when it finds the thread in the parser's own code; in this memory's
// own calls (in malloc), the next block asked for leaves instead, and anywhere else (the C
// library, the dynamic linker binding the parser's calls) the next look tries again.
class ParserMemory
{
public:
    // deadlineNs: the thread's processor time (threadTimeNs()) past which the parse is left.
    ParserMemory(const std::atomic_bool *cancelled, qint64 deadlineNs)
        : m_cancelled(cancelled), m_deadlineNs(deadlineNs)
    {
        m_head.prev = m_head.next = &m_head;
    }
    ~ParserMemory()
    {
        for (Block *b = m_head.next; b != &m_head;) {
            Block *next = b->next;
            std::free(b);
            b = next;
        }
    }
    ParserMemory(const ParserMemory &) = delete;
    ParserMemory &operator=(const ParserMemory &) = delete;

    // The most the parser held at once, in bytes.
    qint64 peakBytes() const { return m_peakBytes; }
    qint64 deadlineNs() const { return m_deadlineNs; }

    static qint64 threadTimeNs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    }

    // The page parsed, or nothing when the parse was left.
    GumboOutput *parse(const QByteArray &utf8)
    {
        GumboOptions options = kGumboDefaultOptions;
        options.allocator = &ParserMemory::allocate;
        options.deallocator = &ParserMemory::deallocate;
        options.userdata = this;
        // The parse errors are not kept: nothing reads them.
        options.max_errors = 0;
        const bool watched = m_cancelled && utf8.size() > kWatchedFrom;
        const Watch watch(this, watched);
        // Without the timer only the blocks asked for stop the parse: a page of such length
        // holds its thread no more than some milliseconds.
        if (watched && !watch.armed() && utf8.size() > kUnwatchedMost)
            return nullptr;
        if (sigsetjmp(m_leave, watch.armed()) != 0)
            return nullptr;
        return gumbo_parse_with_options(&options, utf8.constData(), size_t(utf8.size()));
    }

private:
    struct alignas(16) Block
    {
        Block *prev;
        Block *next;
    };

    // The timer of one parse, sending kWatchSignal to the parsing thread alone while it runs.
    class Watch
    {
    public:
        Watch(ParserMemory *memory, bool watched) : m_memory(memory)
        {
            if (!watched || !signalHeld())
                return;
            sigevent event{};
            event.sigev_notify = SIGEV_THREAD_ID;
            event.sigev_signo = watchSignal();
            event.sigev_value.sival_ptr = memory;
            // The C library of this system names no field for the thread.
            event._sigev_un._tid = ::gettid();
            if (timer_create(CLOCK_THREAD_CPUTIME_ID, &event, &m_timer) != 0)
                return;
            // The thread may have blocked the signal; it takes it while it parses.
            sigset_t signal;
            sigemptyset(&signal);
            sigaddset(&signal, watchSignal());
            const itimerspec every{{0, kWatchNs}, {0, kWatchNs}};
            memory->m_watched = 1;
            t_watched = memory;
            std::atomic_signal_fence(std::memory_order_seq_cst);
            m_armed = pthread_sigmask(SIG_UNBLOCK, &signal, &m_mask) == 0
                      && timer_settime(m_timer, 0, &every, nullptr) == 0;
            if (!m_armed) {
                t_watched = nullptr;
                memory->m_watched = 0;
                timer_delete(m_timer);
                pthread_sigmask(SIG_SETMASK, &m_mask, nullptr);
            }
        }
        ~Watch()
        {
            // A signal the timer sent before it went is delivered at the latest as the deletion
            // returns, while this memory still lives, and finds it no longer watched.
            m_memory->m_watched = 0;
            t_watched = nullptr;
            std::atomic_signal_fence(std::memory_order_seq_cst);
            if (m_armed) {
                timer_delete(m_timer);
                pthread_sigmask(SIG_SETMASK, &m_mask, nullptr);
            }
        }
        Watch(const Watch &) = delete;
        Watch &operator=(const Watch &) = delete;

        bool armed() const { return m_armed; }

    private:
        ParserMemory *const m_memory;
        timer_t m_timer{};
        sigset_t m_mask{};
        bool m_armed = false;
    };

    static constexpr long kWatchNs = 10000000;
    static constexpr qint64 kPage = 4096;
    // The longest page parsed without the timer, and the longest when it cannot be had: the
    // parser's work without asking for memory stays within milliseconds on them.
    static constexpr int kWatchedFrom = 4096;
    static constexpr int kUnwatchedMost = 16384;

    // Where the parser's own code lies, for the timer's handler.
    static inline uintptr_t s_codeStart = 0;
    static inline uintptr_t s_codeEnd = 0;

    static int findCode(dl_phdr_info *info, size_t, void *)
    {
        const auto entry = reinterpret_cast<uintptr_t>(&gumbo_parse_with_options);
        for (int i = 0; i < info->dlpi_phnum; ++i) {
            const ElfW(Phdr) &segment = info->dlpi_phdr[i];
            const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
            if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) && entry >= start
                && entry < start + segment.p_memsz) {
                s_codeStart = start;
                s_codeEnd = start + segment.p_memsz;
                return 1;
            }
        }
        return 0;
    }

    // Where the thread was when the signal came; 0 where this processor's context is not read.
    static uintptr_t interruptedAt(void *context)
    {
        const auto *machine = static_cast<const ucontext_t *>(context);
#if defined(__x86_64__)
        return uintptr_t(machine->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
        return uintptr_t(machine->uc_mcontext.pc);
#else
        Q_UNUSED(machine);
        return 0;
#endif
    }

    // A real-time signal no other part of the program uses; where another library's handler
    // holds it, that library keeps it.
    static int watchSignal()
    {
        return SIGRTMIN + 5;
    }

    // Whether the timer's handler holds the signal: taken where nothing handles it, never from
    // another handler (its signals would be lost, and the handler's own work with them); a page
    // is then parsed as where no timer can be had.
    static bool signalHeld()
    {
        static const bool codeFound = dl_iterate_phdr(&ParserMemory::findCode, nullptr) == 1;
        if (!codeFound)
            return false;
        struct sigaction current{};
        if (sigaction(watchSignal(), nullptr, &current) != 0)
            return false;
        if (current.sa_flags & SA_SIGINFO)
            return current.sa_sigaction == &ParserMemory::onWatch;
        if (current.sa_handler != SIG_DFL)
            return false;
        struct sigaction action{};
        action.sa_sigaction = &ParserMemory::onWatch;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        struct sigaction before{};
        if (sigaction(watchSignal(), &action, &before) != 0)
            return false;
        const bool ours = (before.sa_flags & SA_SIGINFO) ? before.sa_sigaction == &ParserMemory::onWatch
                                                          : before.sa_handler == SIG_DFL;
        // Another handler came in between: it keeps the signal.
        if (!ours)
            sigaction(watchSignal(), &before, nullptr);
        return ours;
    }

    // Acts only on the signal of the timer of the parse this thread runs: any other sender's
    // (another timer, a sigqueue) is passed over.
    static void onWatch(int, siginfo_t *info, void *context)
    {
        ParserMemory *const self = t_watched;
        if (info->si_code != SI_TIMER || !self || info->si_value.sival_ptr != self || !self->m_watched || !self->due())
            return;
        if (self->m_inMemory) {
            self->m_leaveAtNextBlock = 1;
            return;
        }
        // Only the parser's own frames are left: code of the C library or the dynamic linker
        // may hold a lock or a state that must be ended.
        const uintptr_t at = interruptedAt(context);
        if (at < s_codeStart || at >= s_codeEnd)
            return;
        self->m_watched = 0;
        siglongjmp(self->m_leave, 1);
    }

    // Reads only what a signal handler may.
    bool due() const
    {
        return (m_cancelled && m_cancelled->load()) || threadTimeNs() > m_deadlineNs;
    }

    static void *allocate(void *memory, size_t size)
    {
        auto *self = static_cast<ParserMemory *>(memory);
        if (self->m_leaveAtNextBlock || ((++self->m_asked & 255) == 0 && self->due()))
            siglongjmp(self->m_leave, 1);
        // The C library gives a block at most a page more than asked for (a large one, mapped
        // on its own, rounded up to pages).
        const size_t asked = sizeof(Block) + size;
        if (size > size_t(HtmlRebuild::ParserBytes) || self->m_bytes + qint64(asked) + kPage > HtmlRebuild::ParserBytes)
            siglongjmp(self->m_leave, 1);
        self->m_inMemory = 1;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        auto *b = static_cast<Block *>(std::malloc(asked));
        if (!b)
            std::abort();
        self->m_bytes += qint64(malloc_usable_size(b));
        self->m_peakBytes = std::max(self->m_peakBytes, self->m_bytes);
        b->prev = &self->m_head;
        b->next = self->m_head.next;
        self->m_head.next->prev = b;
        self->m_head.next = b;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        self->m_inMemory = 0;
        return b + 1;
    }

    static void deallocate(void *memory, void *pointer)
    {
        if (!pointer)
            return;
        auto *self = static_cast<ParserMemory *>(memory);
        self->m_inMemory = 1;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        Block *b = static_cast<Block *>(pointer) - 1;
        b->prev->next = b->next;
        b->next->prev = b->prev;
        self->m_bytes -= qint64(malloc_usable_size(b));
        std::free(b);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        self->m_inMemory = 0;
    }

    const std::atomic_bool *const m_cancelled;
    const qint64 m_deadlineNs;
    quint64 m_asked = 0;
    qint64 m_bytes = 0;
    qint64 m_peakBytes = 0;
    sigjmp_buf m_leave;
    Block m_head;
    // Shared with the timer's signal handler on the same thread.
    volatile sig_atomic_t m_watched = 0;
    volatile sig_atomic_t m_inMemory = 0;
    volatile sig_atomic_t m_leaveAtNextBlock = 0;
};

// A page's document type as its tokenizer read it, and the mode the engine lays the page out in.
struct DocumentType
{
    bool present = false;
    QByteArray name;
    QByteArray publicId;
    QByteArray systemId;
    DoctypeMode::Mode mode = DoctypeMode::Quirks;

    explicit DocumentType(const GumboDocument &document)
        : present(document.has_doctype)
        , name(document.name)
        , publicId(document.public_identifier)
        , systemId(document.system_identifier)
    {
        // The parser forces quirks mode where the engine does, and reads the lists of
        // identifiers where the engine reads more of them.
        if (document.doc_type_quirks_mode != GUMBO_DOCTYPE_QUIRKS)
            mode = DoctypeMode::of(name, publicId, systemId);
    }
};

bool isHtml(const GumboNode *node, GumboTag tag)
{
    return node->type != GUMBO_NODE_DOCUMENT && node->type != GUMBO_NODE_TEXT && node->type != GUMBO_NODE_CDATA
           && node->type != GUMBO_NODE_COMMENT && node->type != GUMBO_NODE_WHITESPACE
           && node->v.element.tag == tag && node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML;
}

// Writes a parsed page by HTML's serialisation rules, within MarkupBounds.
class Writer
{
public:
    explicit Writer(const std::atomic_bool &cancelled) : m_cancelled(cancelled) {}

    std::optional<QByteArray> write(const GumboOutput *output, const DocumentType &type, int sizeHint)
    {
        m_out.reserve(sizeHint + sizeHint / 8 + 64);
        writeDocumentType(type);
        const GumboVector &children = output->document->v.document.children;
        for (unsigned i = 0; i < children.length; ++i) {
            if (!writeNode(static_cast<const GumboNode *>(children.data[i]), 0))
                return std::nullopt;
        }
        return m_out;
    }

private:
    void writeDocumentType(const DocumentType &page)
    {
        if (!page.present)
            return;
        QByteArray type = documentType(page.name, page.publicId, page.systemId);
        // The page's mode is kept however its type was spelled (one the tokenizer forced into
        // quirks mode reads otherwise once written plainly).
        if (DoctypeMode::of(page.name, page.publicId, page.systemId) != page.mode) {
            switch (page.mode) {
            case DoctypeMode::NoQuirks:
                type = "<!DOCTYPE html>";
                break;
            case DoctypeMode::LimitedQuirks:
                type = documentType("html", "-//W3C//DTD XHTML 1.0 Transitional//EN", "about:legacy-compat");
                break;
            case DoctypeMode::Quirks:
                type = "<!DOCTYPE html PUBLIC \"-//W3O//DTD W3 HTML 3.0//EN//\">";
                break;
            }
        }
        m_out += type;
    }

    static QByteArray quoted(const QByteArray &value)
    {
        const char quote = value.contains('"') ? '\'' : '"';
        return quote + value + quote;
    }

    static QByteArray documentType(const QByteArray &name, const QByteArray &publicId, const QByteArray &systemId)
    {
        QByteArray type = "<!DOCTYPE " + name;
        if (!publicId.isEmpty())
            type += " PUBLIC " + quoted(publicId) + (!systemId.isEmpty() ? " " + quoted(systemId) : QByteArray());
        else if (!systemId.isEmpty())
            type += " SYSTEM " + quoted(systemId);
        return type + '>';
    }

    bool writeNode(const GumboNode *node, int depth)
    {
        if (m_plainText)
            return true;
        switch (node->type) {
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE:
            return writeElement(node, depth + 1);
        case GUMBO_NODE_COMMENT:
            m_out += "<!--";
            m_out += node->v.text.text;
            m_out += "-->";
            return true;
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_CDATA:
        case GUMBO_NODE_WHITESPACE:
            writeText(node);
            return true;
        case GUMBO_NODE_DOCUMENT:
            break;
        }
        return false;
    }

    static bool isVoid(const GumboNode *node)
    {
        static const GumboTag kVoid[] = {GUMBO_TAG_AREA,  GUMBO_TAG_BASE,   GUMBO_TAG_BASEFONT, GUMBO_TAG_BGSOUND,
                                         GUMBO_TAG_BR,    GUMBO_TAG_COL,    GUMBO_TAG_EMBED,    GUMBO_TAG_FRAME,
                                         GUMBO_TAG_HR,    GUMBO_TAG_IMG,    GUMBO_TAG_INPUT,    GUMBO_TAG_KEYGEN,
                                         GUMBO_TAG_LINK,  GUMBO_TAG_META,   GUMBO_TAG_PARAM,    GUMBO_TAG_SOURCE,
                                         GUMBO_TAG_TRACK, GUMBO_TAG_WBR};
        for (const GumboTag tag : kVoid) {
            if (isHtml(node, tag))
                return true;
        }
        return false;
    }

    static bool holdsRawText(const GumboNode *node)
    {
        static const GumboTag kRaw[] = {GUMBO_TAG_STYLE, GUMBO_TAG_SCRIPT, GUMBO_TAG_XMP, GUMBO_TAG_IFRAME,
                                        GUMBO_TAG_NOEMBED, GUMBO_TAG_NOFRAMES, GUMBO_TAG_PLAINTEXT};
        for (const GumboTag tag : kRaw) {
            if (isHtml(node, tag))
                return true;
        }
        return false;
    }

    void writeName(const GumboElement &element)
    {
        GumboStringPiece name{nullptr, 0};
        if (element.tag != GUMBO_TAG_UNKNOWN) {
            name.data = gumbo_normalized_tagname(element.tag);
            name.length = std::strlen(name.data);
        } else {
            name = element.original_tag;
            gumbo_tag_from_original_text(&name);
        }
        // The parser reads names in any case, and takes NUL for U+FFFD: the name written is
        // the one the engine reads from it.
        m_name.clear();
        m_name.reserve(int(name.length));
        for (size_t i = 0; i < name.length; ++i) {
            const char c = name.data[i];
            if (c >= 'A' && c <= 'Z')
                m_name += char(c - 'A' + 'a');
            else if (c == '\0')
                m_name += "\xEF\xBF\xBD";
            else
                m_name += c;
        }
        m_out += m_name;
    }

    void writeEscaped(const char *text, bool attribute)
    {
        for (const char *p = text; *p; ++p) {
            switch (*p) {
            case '&':
                m_out += "&amp;";
                break;
            case '"':
                attribute ? m_out += "&quot;" : m_out += '"';
                break;
            case '<':
                attribute ? m_out += '<' : m_out += "&lt;";
                break;
            case '>':
                attribute ? m_out += '>' : m_out += "&gt;";
                break;
            case '\r':
                // Written as it is, it would be read as a line end.
                m_out += "&#13;";
                break;
            case '\xC2':
                if (p[1] == '\xA0') {
                    m_out += "&nbsp;";
                    ++p;
                    break;
                }
                Q_FALLTHROUGH();
            default:
                m_out += *p;
            }
        }
    }

    void writeText(const GumboNode *node)
    {
        const GumboNode *parent = node->parent;
        if (parent && holdsRawText(parent)) {
            // The panels run no script: its text is left out.
            if (!isHtml(parent, GUMBO_TAG_SCRIPT))
                m_out += node->v.text.text;
            return;
        }
        writeEscaped(node->v.text.text, false);
    }

    bool writeElement(const GumboNode *node, int depth)
    {
        if (depth > MarkupBounds::MaxDepth || ++m_elements > MarkupBounds::MaxElements)
            return false;
        if ((m_elements & 1023) == 0 && m_cancelled.load())
            return false;
        const GumboElement &element = node->v.element;
        if (int(element.attributes.length) > MarkupBounds::MaxAttributes)
            return false;
        m_out += '<';
        writeName(element);
        const QByteArray name = m_name;
        for (unsigned i = 0; i < element.attributes.length; ++i) {
            const auto *attribute = static_cast<const GumboAttribute *>(element.attributes.data[i]);
            m_out += ' ';
            switch (attribute->attr_namespace) {
            case GUMBO_ATTR_NAMESPACE_XLINK:
                m_out += "xlink:";
                break;
            case GUMBO_ATTR_NAMESPACE_XML:
                m_out += "xml:";
                break;
            case GUMBO_ATTR_NAMESPACE_XMLNS:
                if (std::strcmp(attribute->name, "xmlns") != 0)
                    m_out += "xmlns:";
                break;
            case GUMBO_ATTR_NAMESPACE_NONE:
                break;
            }
            m_out += attribute->name;
            m_out += "=\"";
            writeEscaped(attribute->value, true);
            m_out += '"';
        }
        m_out += '>';
        if (isVoid(node))
            return true;
        const GumboVector &children = element.children;
        // The parser drops one line break that begins these elements' text.
        if ((isHtml(node, GUMBO_TAG_PRE) || isHtml(node, GUMBO_TAG_TEXTAREA) || isHtml(node, GUMBO_TAG_LISTING))
            && children.length > 0) {
            const auto *first = static_cast<const GumboNode *>(children.data[0]);
            if ((first->type == GUMBO_NODE_TEXT || first->type == GUMBO_NODE_WHITESPACE) && first->v.text.text[0] == '\n')
                m_out += '\n';
        }
        for (unsigned i = 0; i < children.length; ++i) {
            if (!writeNode(static_cast<const GumboNode *>(children.data[i]), depth))
                return false;
        }
        // The parser reads all that follows "plaintext" as its text: the page ends there.
        m_plainText = m_plainText || isHtml(node, GUMBO_TAG_PLAINTEXT);
        if (!m_plainText)
            m_out += "</" + name + '>';
        return true;
    }

    const std::atomic_bool &m_cancelled;
    QByteArray m_out;
    QByteArray m_name;
    int m_elements = 0;
    bool m_plainText = false;
};

// A document type the parser reads in quirks mode: its name is not "html".
const QByteArray kQuirksType = QByteArrayLiteral("<!DOCTYPE quirks>");

} // namespace

std::optional<QByteArray> HtmlRebuild::rebuild(const QByteArray &body, const QByteArray &replyCharset,
                                               const std::atomic_bool &cancelled, HtmlCharset *charset)
{
    HtmlEncoding::Decoded page = HtmlEncoding::read(body, replyCharset, cancelled);
    if (charset)
        *charset = page.charset;
    return rebuildUtf8(page.text.toUtf8(), cancelled);
}

std::optional<QByteArray> HtmlRebuild::rebuildUtf8(const QByteArray &utf8, const std::atomic_bool &cancelled)
{
    return rebuildUtf8(utf8, cancelled, ParseTimeNs + ParseTimeNsPerByte * utf8.size());
}

std::optional<QByteArray> HtmlRebuild::rebuildUtf8(const QByteArray &utf8, const std::atomic_bool &cancelled,
                                                   qint64 parseTimeNs, Parses *parses)
{
    if (cancelled.load() || !HtmlTagScan::fits(utf8, cancelled))
        return std::nullopt;
    const KeptCharacters kept(utf8);
    const QByteArray &text = kept.hidden();
    std::optional<ParserMemory> memory;
    qint64 peakBytes = 0;
    // A second parse has the time the first left: the page's parse as a whole keeps its bound.
    const qint64 deadlineNs = ParserMemory::threadTimeNs() + parseTimeNs;
    const auto parse = [&](const QByteArray &page) -> const GumboOutput * {
        const qint64 startNs = ParserMemory::threadTimeNs();
        memory.emplace(&cancelled, deadlineNs);
        const GumboOutput *parsed = memory->parse(page);
        peakBytes = qMax(peakBytes, memory->peakBytes());
        if (parses) {
            parses->peakBytes = peakBytes;
            // What the parser held, not what it should have been handed.
            parses->each.append({memory->deadlineNs() - startNs, ParserMemory::threadTimeNs() - startNs});
        }
        return cancelled.load() ? nullptr : parsed;
    };
    const GumboOutput *output = parse(text);
    if (!output)
        return std::nullopt;
    const DocumentType type(output->document->v.document);
    // The parser tells quirks mode from fewer document types than the engine: the page is parsed
    // again after a type the parser reads in quirks mode, which it takes and the next one
    // (the page's own) it passes over.
    // The tree points into the text it was parsed from, which lives until it is written.
    QByteArray quirksText;
    if (type.mode == DoctypeMode::Quirks && output->document->v.document.doc_type_quirks_mode != GUMBO_DOCTYPE_QUIRKS) {
        quirksText = kQuirksType + text;
        output = parse(quirksText);
        if (!output)
            return std::nullopt;
    }
    std::optional<QByteArray> written = Writer(cancelled).write(output, type, text.size());
    if (written && !text.isSharedWith(utf8))
        written = kept.restore(*written);
    return written;
}
