// kovxdriver <title> <screenshot.png or -> <seconds>
// Waits on the X display for a mapped top-level window named <title>, prints its position and
// size ("x y width height", relative to the screen), saves a picture of the whole screen, and
// asks the window to close as a window manager's close button does (WM_DELETE_WINDOW).
// Exit status 0 when the window was found and asked; 1 otherwise.
//
// kovxdriver --ping <title> <milliseconds>
// Pings the mapped top-level window named <title> as a window manager does (_NET_WM_PING):
// the program behind it answers from its graphical thread, so only one whose event loop runs
// answers. Prints the milliseconds the answer took. Exit status 0 when it answered within
// <milliseconds>; 1 when it did not, or there is no such window.

#include <QImage>
#include <QString>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// Windows come and go while the client starts (its splash screen): a request about a window
// gone since the tree was read fails with BadWindow, which the lookup takes as "not this
// window" instead of ending the program as Xlib's default handler does.
int ignoreError(Display *, XErrorEvent *)
{
    return 0;
}

QString windowName(Display *display, Window window)
{
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    QString name;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count,
                           &after, &data) == Success && data) {
        name = QString::fromUtf8(reinterpret_cast<char *>(data), int(count));
        XFree(data);
    }
    return name;
}

Window findWindow(Display *display, const QString &title)
{
    Window root = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable
            && windowName(display, children[i]) == title)
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

bool saveScreen(Display *display, const char *path)
{
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    XImage *image = XGetImage(display, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image)
        return false;
    QImage picture(attributes.width, attributes.height, QImage::Format_RGB32);
    for (int y = 0; y < attributes.height; ++y) {
        for (int x = 0; x < attributes.width; ++x)
            picture.setPixel(x, y, 0xff000000u | (XGetPixel(image, x, y) & 0xffffffu));
    }
    XDestroyImage(image);
    return picture.save(QString::fromLocal8Bit(path), "PNG");
}

// The milliseconds window took to answer a ping; -1 when it did not within timeoutMs.
long long ping(Display *display, Window window, int timeoutMs)
{
    const Window root = DefaultRootWindow(display);
    const Atom pingAtom = XInternAtom(display, "_NET_WM_PING", False);
    // The answer goes to the root window, to those who watch its structure.
    XSelectInput(display, root, StructureNotifyMask);
    const auto start = std::chrono::steady_clock::now();
    const long stamp = long(std::chrono::duration_cast<std::chrono::milliseconds>(
                                start.time_since_epoch()).count() & 0x7fffffff);
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(pingAtom);
    event.xclient.data.l[1] = stamp;
    event.xclient.data.l[2] = long(window);
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    const auto deadline = start + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        while (XPending(display)) {
            XEvent answer;
            XNextEvent(display, &answer);
            if (answer.type == ClientMessage && answer.xclient.data.l[0] == long(pingAtom)
                && answer.xclient.data.l[1] == stamp && answer.xclient.data.l[2] == long(window)) {
                return std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - start).count();
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 4 && std::string(argv[1]) == "--ping") {
        Display *display = XOpenDisplay(nullptr);
        if (!display)
            return 1;
        XSetErrorHandler(ignoreError);
        const Window window = findWindow(display, QString::fromUtf8(argv[2]));
        const long long ms = window ? ping(display, window, std::atoi(argv[3])) : -1;
        XCloseDisplay(display);
        std::printf("%lld\n", ms);
        return ms < 0 ? 1 : 0;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: kovxdriver <title> <screenshot.png|-> <seconds>\n"
                             "       kovxdriver --ping <title> <milliseconds>\n");
        return 2;
    }
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    XSetErrorHandler(ignoreError);
    const QString title = QString::fromUtf8(argv[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[3]));
    Window window = 0;
    while (!(window = findWindow(display, title))) {
        if (std::chrono::steady_clock::now() > deadline)
            return 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // Let the window paint itself fully before the picture.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return 1;
    std::printf("%d %d %d %d\n", attributes.x, attributes.y, attributes.width, attributes.height);
    std::fflush(stdout);
    if (std::string(argv[2]) != "-" && !saveScreen(display, argv[2]))
        return 1;

    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XCloseDisplay(display);
    return 0;
}
