/*
 * Builds the sorted list of attached devices whose USB IDs are wanted, and picks entries from it
 * by index or path. core_look_for_boards takes the IDs from the environment or the default,
 * acquires the shared context, gets libusb's device list and has FindBoards filter and sort it.
 * All of this hangs on one struct core_search, which core_end_search releases, also when a later
 * step of the search fails. The found entries point into the device list, so they must not outlive
 * the search. The last two functions only write text for error sentences.
 */
#include "core/board_search.h"

#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/descriptor_shortage.h"
#include "core/libusb_errors.h"
#include "core/reasons.h"
#include "core/usb_context.h"

/* One skipped device's part of the line that names them all. */
#define SKIPPED_ENTRY_SIZE 200

/* Leaves search->ids on the heap even for the single default pair, so that it is freed the same
   way in both cases. On failure it holds nothing, because core_look_for_boards then returns
   without any cleanup. */
static int TakeIds(struct core_search* search) {
    const char* value = getenv(USB_IDS_VARIABLE);
    if (value == NULL) {
        search->ids = malloc(sizeof *search->ids);
        if (search->ids == NULL) {
            return core_fail(FX2_ERROR_NO_RESOURCES, "out of memory looking for boards");
        }
        search->ids[0] = (struct usb_id){USB_ID_DEFAULT_VENDOR, USB_ID_DEFAULT_PRODUCT};
        search->id_count = 1;
        return FX2_OK;
    }
    const size_t length = strlen(value);
    /* This count sizes the array before the text is checked; the IDs count for something only once
       usb_id_parse_list accepts the whole list. */
    search->id_count = usb_id_list_length(value, length);
    search->ids = calloc(search->id_count, sizeof *search->ids);
    if (search->ids == NULL) {
        return core_fail(FX2_ERROR_NO_RESOURCES, "out of memory looking for boards");
    }
    if (!usb_id_parse_list(value, length, search->ids)) {
        free(search->ids);
        search->ids = NULL;
        char quoted[CORE_QUOTE_SIZE];
        return core_fail_logged(FX2_ERROR_INVALID_ARGUMENT,
                                USB_IDS_VARIABLE
                                "=\"%s\" is malformed: expected vid:pid[,vid:pid...] in "
                                "hexadecimal, such as 04b4:8613",
                                core_clean_text(quoted, sizeof quoted, value, length));
    }
    return FX2_OK;
}

/* A shortage makes the failure FX2_ERROR_NO_RESOURCES whatever libusb reported, and is named
   beside libusb's error. Without one, only LIBUSB_ERROR_NO_MEM gives that code and the rest become
   FX2_ERROR_IO. */
static int Unavailable(int libusb_error) {
    const int shortage = core_shortage();
    char named[CORE_LIBUSB_ERROR_NAME_SIZE];
    char short_of[CORE_LIBUSB_ERROR_NAME_SIZE];
    core_name_libusb_error(named, sizeof named, libusb_error);
    if (shortage != 0) {
        return core_fail_logged(FX2_ERROR_NO_RESOURCES, "cannot look for boards: %s; %s", named,
                                core_name_shortage(short_of, sizeof short_of, shortage));
    }
    return core_fail_logged(
        libusb_error == LIBUSB_ERROR_NO_MEM ? FX2_ERROR_NO_RESOURCES : FX2_ERROR_IO,
        "cannot look for boards: %s", named);
}

static bool Wanted(const struct core_search* search, struct usb_id id) {
    for (size_t i = 0; i < search->id_count; ++i) {
        if (search->ids[i].vendor == id.vendor && search->ids[i].product == id.product) {
            return true;
        }
    }
    return false;
}

/* Compares ports as numbers, so 1-2 comes before 1-10, which a comparison of the texts would
   reverse. A hub's path comes before the paths below it: 1-1 and 1-1.4 agree on their one common
   port, then the smaller depth wins. */
static int Order(const void* left, const void* right) {
    const struct core_found_board* a = left;
    const struct core_found_board* b = right;
    if (a->place.bus != b->place.bus) {
        return a->place.bus < b->place.bus ? -1 : 1;
    }
    const unsigned common = a->place.depth < b->place.depth ? a->place.depth : b->place.depth;
    for (unsigned i = 0; i < common; ++i) {
        if (a->place.ports[i] != b->place.ports[i]) {
            return a->place.ports[i] < b->place.ports[i] ? -1 : 1;
        }
    }
    if (a->place.depth != b->place.depth) {
        return a->place.depth < b->place.depth ? -1 : 1;
    }
    /* Reached only when two places are equal, as when no port numbers could be read for either.
       qsort does not keep equal elements in order, so the address settles it. */
    return a->address < b->address ? -1 : a->address > b->address;
}

/* Adds one device to the line that names the skipped ones. */
static void NoteSkipped(char* line, size_t size, libusb_device* device, int libusb_error) {
    char named[CORE_LIBUSB_ERROR_NAME_SIZE];
    char entry[SKIPPED_ENTRY_SIZE];
    snprintf(entry, sizeof entry, "%sbus %03u, device %03u: %s", line[0] == '\0' ? "" : "; ",
             libusb_get_bus_number(device), libusb_get_device_address(device),
             core_name_libusb_error(named, sizeof named, libusb_error));
    /* The line must already be a terminated string, empty at first. Its length is then below size,
       so there is room for at least the NUL, and an entry that does not fit is cut off. */
    const size_t used = strlen(line);
    snprintf(line + used, size - used, "%s", entry);
}

/* Needs room in search->found for device_count entries, since each device adds at most one. A
   device whose descriptor cannot be read is noted and passed over rather than failing the whole
   search. */
static void FindBoards(struct core_search* search, size_t device_count) {
    char skipped[CORE_REASON_SIZE / 2] = "";
    for (size_t i = 0; i < device_count; ++i) {
        libusb_device* device = search->devices[i];
        struct libusb_device_descriptor descriptor;
        const int read = libusb_get_device_descriptor(device, &descriptor);
        if (read != LIBUSB_SUCCESS) {
            NoteSkipped(skipped, sizeof skipped, device, read);
            continue;
        }
        const struct usb_id id = {descriptor.idVendor, descriptor.idProduct};
        if (!Wanted(search, id)) {
            continue;
        }
        struct core_found_board* board = &search->found[search->found_count++];
        *board = (struct core_found_board){
            .device = device,
            .id = id,
            .place = {.bus = libusb_get_bus_number(device)},
            .address = libusb_get_device_address(device),
            .product_string = descriptor.iProduct,
            .serial_number_string = descriptor.iSerialNumber,
        };
        /* libusb keeps the configuration descriptors it read at enumeration: asking sends
         * nothing. */
        struct libusb_config_descriptor* configuration = NULL;
        /* Index 0 is the first configuration. If it cannot be had, name_string keeps the 0 from
           the initializer, which means no name. */
        if (libusb_get_config_descriptor(device, 0, &configuration) == LIBUSB_SUCCESS) {
            board->name_string = configuration->iConfiguration;
            libusb_free_config_descriptor(configuration);
        }
        /* A negative result is an error and becomes depth 0. Such a board is shown as "1-" and no
           path selector matches it, because a parsed path has at least one port. */
        const int depth = libusb_get_port_numbers(device, board->place.ports, CORE_MAX_PORT_DEPTH);
        board->place.depth = depth > 0 ? (uint8_t)depth : 0;
    }
    /* Sorting comes last, once all entries are in: an entry's index is its position after this. */
    qsort(search->found, search->found_count, sizeof *search->found, Order);
    if (skipped[0] != '\0') {
        core_log("skipped USB devices whose device descriptor could not be read: %s", skipped);
    }
}

int core_look_for_boards(struct core_search* search) {
    *search = (struct core_search){0};
    const int ids = TakeIds(search);
    if (ids != FX2_OK) {
        return ids;
    }
    int libusb_error = LIBUSB_SUCCESS;
    search->context = core_context_acquire(&libusb_error);
    if (search->context == NULL) {
        /* Only the IDs are held at this point, so they are freed directly instead of through
           core_end_search. */
        free(search->ids);
        return Unavailable(libusb_error);
    }
    const ssize_t count = libusb_get_device_list(search->context, &search->devices);
    if (count < 0) {
        const int failed = Unavailable((int)count);
        /* Makes core_end_search skip the device list, since libusb made none. */
        search->devices = NULL;
        core_end_search(search);
        return failed;
    }
    /* One more than needed, so that an empty device list does not ask for zero bytes: calloc may
       answer that with NULL, which would pass for running out of memory. */
    search->found = calloc((size_t)count + 1, sizeof *search->found);
    if (search->found == NULL) {
        core_end_search(search);
        return core_fail(FX2_ERROR_NO_RESOURCES, "out of memory looking for boards");
    }
    FindBoards(search, (size_t)count);
    return FX2_OK;
}

/* Copes with a partly built search, as each member is either NULL or held. The device list goes
   before the context it came from. Clearing the structure at the end makes a second call do
   nothing. */
void core_end_search(struct core_search* search) {
    free(search->found);
    if (search->devices != NULL) {
        /* The 1 also drops the list's reference to each device, so a device lives on only where
           something else, such as an open handle, refers to it. */
        libusb_free_device_list(search->devices, 1);
    }
    if (search->context != NULL) {
        core_context_release();
    }
    free(search->ids);
    *search = (struct core_search){0};
}

const struct core_found_board* core_select_board(const struct core_search* search,
                                                 const struct core_selector* selector) {
    if (selector->kind == CORE_BY_INDEX) {
        return selector->index < search->found_count ? &search->found[selector->index] : NULL;
    }
    /* The kind is part of the loop's condition, so a serial selector runs no round and ends at
       NULL, as does a path where no board is. */
    for (size_t i = 0; selector->kind == CORE_BY_PATH && i < search->found_count; ++i) {
        if (core_same_place(&search->found[i].place, &selector->path)) {
            return &search->found[i];
        }
    }
    return NULL;
}

char* core_name_refused_open(char* text, size_t size, const char* where, int libusb_error) {
    char named[CORE_LIBUSB_ERROR_NAME_SIZE];
    switch (libusb_error) {
        case LIBUSB_ERROR_ACCESS:
            snprintf(text, size,
                     "permission denied opening the board at %s: install the udev rule "
                     "60-fx2-control.rules that comes with fx2-control (into "
                     "/usr/lib/udev/rules.d), then re-plug the board",
                     where);
            break;
        case LIBUSB_ERROR_BUSY:
            snprintf(text, size, "the board at %s is busy: another program or driver holds it",
                     where);
            break;
        default:
            snprintf(text, size, "cannot open the board at %s: %s", where,
                     core_name_libusb_error(named, sizeof named, libusb_error));
            break;
    }
    return text;
}

char* core_name_ids(char* text, size_t size, const struct core_search* search) {
    size_t used = 0;
    text[0] = '\0';
    for (size_t i = 0; i < search->id_count && used < size; ++i) {
        char id[USB_ID_TEXT_SIZE];
        usb_id_format(search->ids[i], id);
        /* Three IDs read "a, b and c": nothing before the first, " and " before the last, a comma
           before those between. */
        const char* separator = i == 0 ? "" : i + 1 == search->id_count ? " and " : ", ";
        const int wrote = snprintf(text + used, size - used, "%s%s", separator, id);
        used += wrote > 0 ? (size_t)wrote : 0;
    }
    return text;
}
