// Start-up as a user sees it: forks and execs a program, and prints the
// nanoseconds from the fork to the first drawing into a top-level window that
// the program has mapped on this X display. The DAMAGE extension reports the
// drawing; the root window's substructure events report creation and mapping.
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <poll.h>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kTimeoutMs = 30000;

long long nowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

[[noreturn]] void fail(const char *what) {
    std::fprintf(stderr, "firstpaint: %s\n", what);
    std::exit(1);
}

// Waits for the next event; nullptr when none came in time.
xcb_generic_event_t *nextEvent(xcb_connection_t *c, long long deadline) {
    for (;;) {
        if (xcb_generic_event_t *event = xcb_poll_for_event(c))
            return event;
        if (xcb_connection_has_error(c))
            fail("X connection lost");
        const long long left = (deadline - nowNs()) / 1000000;
        if (left <= 0)
            return nullptr;
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        poll(&fd, 1, int(left));
    }
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc < 2)
        fail("usage: firstpaint PROGRAM [ARGUMENTS...]");
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c))
        fail("cannot open the display");
    const xcb_query_extension_reply_t *damage = xcb_get_extension_data(c, &xcb_damage_id);
    if (!damage || !damage->present)
        fail("the X server has no DAMAGE extension");
    std::unique_ptr<xcb_damage_query_version_reply_t, decltype(&std::free)> version(
        xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr), &std::free);
    if (!version)
        fail("DAMAGE version query failed");

    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    // Selected before the fork, so that no window of the program escapes.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    if (xcb_generic_error_t *error = xcb_request_check(
            c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &mask))) {
        std::free(error);
        fail("cannot watch the root window");
    }

    const long long start = nowNs();
    const pid_t pid = fork();
    if (pid < 0)
        fail("fork failed");
    if (pid == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }

    const long long deadline = start + kTimeoutMs * 1000000LL;
    std::set<xcb_window_t> mapped;
    long long painted = -1;
    const uint8_t damageNotify = damage->first_event + XCB_DAMAGE_NOTIFY;
    while (painted < 0) {
        xcb_generic_event_t *event = nextEvent(c, deadline);
        if (!event)
            break;
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            // Watched from its creation on: the first drawing follows its mapping.
            const auto *created = reinterpret_cast<xcb_create_notify_event_t *>(event);
            xcb_damage_create(c, xcb_generate_id(c), created->window,
                              XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            xcb_flush(c);
        } else if (type == XCB_MAP_NOTIFY) {
            mapped.insert(reinterpret_cast<xcb_map_notify_event_t *>(event)->window);
        } else if (type == damageNotify) {
            const auto *notify = reinterpret_cast<xcb_damage_notify_event_t *>(event);
            if (mapped.count(notify->drawable))
                painted = nowNs();
            else
                xcb_damage_subtract(c, notify->damage, XCB_NONE, XCB_NONE);
        }
        std::free(event);
    }

    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    xcb_disconnect(c);
    if (painted < 0)
        fail("no window was painted in time");
    std::printf("%lld\n", painted - start);
    return 0;
}
