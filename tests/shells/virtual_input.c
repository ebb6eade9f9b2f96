// A virtual pointer and keyboard on a wlroots compositor (sway), for the shell
// tests: headless sway has no input device, so without one it offers clients
// no pointer. It lives while the tests feed it, one command a line on stdin:
//   m X Y          pointer to X, Y (absolute, on a W x H layout)
//   b BUTTON 1|0   an evdev button pressed or released
//   s STEPS        wheel notches, down positive (15 units each, as a mouse)
//   k KEYCODE      an evdev key pressed and released (us layout)
// and answers "ok" to each once the compositor has it.
// Usage: virtual_input W H
#define _GNU_SOURCE
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

static struct zwp_virtual_keyboard_manager_v1 *keyboards;
static struct zwlr_virtual_pointer_manager_v1 *pointers;
static struct wl_seat *seat;

static void global(void *data, struct wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    (void)data;
    (void)version;
    if (!strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name))
        pointers = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
    else if (!strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name))
        keyboards = wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1);
    else if (!strcmp(interface, wl_seat_interface.name) && !seat)
        seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
}

static void global_remove(void *data, struct wl_registry *registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {global, global_remove};

// Event times as the compositor's clock counts them: never ahead of it.
static uint32_t now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint32_t)(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

static struct zwp_virtual_keyboard_v1 *make_keyboard(void)
{
    if (!keyboards || !seat)
        return NULL;
    struct xkb_context *context = xkb_context_new(0);
    struct xkb_rule_names names = {"evdev", "pc105", "us", "", ""};
    struct xkb_keymap *keymap = xkb_keymap_new_from_names(context, &names, 0);
    char *text = keymap ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : NULL;
    if (!text)
        return NULL;
    const size_t size = strlen(text) + 1;
    const int fd = memfd_create("keymap", MFD_CLOEXEC);
    if (fd < 0 || write(fd, text, size) != (ssize_t)size)
        return NULL;
    struct zwp_virtual_keyboard_v1 *keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboards, seat);
    zwp_virtual_keyboard_v1_keymap(keyboard, 1 /* xkb v1 */, fd, (uint32_t)size);
    close(fd);
    free(text);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return keyboard;
}

int main(int argc, char **argv)
{
    const unsigned width = argc > 2 ? (unsigned)atoi(argv[1]) : 1280;
    const unsigned height = argc > 2 ? (unsigned)atoi(argv[2]) : 800;
    struct wl_display *display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "no Wayland display\n");
        return 1;
    }
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (!pointers) {
        fprintf(stderr, "no zwlr_virtual_pointer_manager_v1\n");
        return 1;
    }
    struct zwlr_virtual_pointer_v1 *pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(pointers, seat);
    struct zwp_virtual_keyboard_v1 *keyboard = make_keyboard();
    wl_display_roundtrip(display);
    printf("ready (keyboard %s)\n", keyboard ? "yes" : "no");
    fflush(stdout);

    char line[256];
    while (fgets(line, sizeof line, stdin)) {
        int a, b;
        if (sscanf(line, "m %d %d", &a, &b) == 2) {
            zwlr_virtual_pointer_v1_motion_absolute(pointer, now(), (uint32_t)a, (uint32_t)b, width, height);
            zwlr_virtual_pointer_v1_frame(pointer);
        } else if (sscanf(line, "b %d %d", &a, &b) == 2) {
            zwlr_virtual_pointer_v1_button(pointer, now(), (uint32_t)a, (uint32_t)b);
            zwlr_virtual_pointer_v1_frame(pointer);
        } else if (sscanf(line, "s %d", &a) == 1) {
            zwlr_virtual_pointer_v1_axis_source(pointer, 0 /* wheel */);
            zwlr_virtual_pointer_v1_axis_discrete(pointer, now(), 0, wl_fixed_from_int(15 * a), a);
            zwlr_virtual_pointer_v1_frame(pointer);
        } else if (keyboard && sscanf(line, "k %d", &a) == 1) {
            zwp_virtual_keyboard_v1_key(keyboard, now(), (uint32_t)a, 1);
            wl_display_roundtrip(display);
            zwp_virtual_keyboard_v1_key(keyboard, now(), (uint32_t)a, 0);
        } else if (!strncmp(line, "q", 1)) {
            break;
        }
        wl_display_roundtrip(display);
        printf("ok %s", line);
        fflush(stdout);
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    wl_display_roundtrip(display);
    return 0;
}
