// SPDX-License-Identifier: GPL-2.0-only
/*
 * fx2-gpio: the fx2-control board's forty pins, ports A to E, as one GPIO chip.
 *
 * Every operation is one control request on endpoint 0 that the board carries out whole: a
 * change of pins names only the pins it changes, and every read asks the board, so that
 * programs on libusb beside this driver (fx2ctl, the library, Python) never lose a change to
 * it, nor it one to them. Edges come from reading the whole board at a fixed period, and only
 * while some line has edge detection on: the board has no interrupt endpoint.
 */

#include <linux/bitmap.h>
#include <linux/bitops.h>
#include <linux/delay.h>
#include <linux/gpio/driver.h>
#include <linux/irq.h>
#include <linux/module.h>
#include <linux/mutex.h>
#include <linux/property.h>
#include <linux/slab.h>
#include <linux/spinlock.h>
#include <linux/usb.h>
#include <linux/workqueue.h>

#include "board_protocol.h"

#define FX2_GPIO_LINES (BOARD_PORT_COUNT * 8)
#define FX2_GPIO_TIMEOUT_MS 1000
#define FX2_GPIO_NEEDS (BOARD_OFFERS_CHANGE_PINS | BOARD_OFFERS_DIRECTIONS | \
			BOARD_OFFERS_STATE)

static unsigned int poll_ms = 10;
module_param(poll_ms, uint, 0644);
MODULE_PARM_DESC(poll_ms,
		 "Period in ms of the board's reads while a line has edge detection on (1-1000, default 10)");

static const char *const fx2_gpio_names[FX2_GPIO_LINES] = {
	"A0", "A1", "A2", "A3", "A4", "A5", "A6", "A7",
	"B0", "B1", "B2", "B3", "B4", "B5", "B6", "B7",
	"C0", "C1", "C2", "C3", "C4", "C5", "C6", "C7",
	"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7",
	"E0", "E1", "E2", "E3", "E4", "E5", "E6", "E7",
};

/*
 * The names reach gpiolib as a property, not as gpio_chip.names: 6.1's gpiolib checks
 * gpio_chip.names against every chip it holds, and a chip removed while a program still holds
 * one of its lines (a board unplugged under gpiomon) is one it can no longer read, so the next
 * board would oops there. One node serves every board; its strings are the module's own.
 */
static const struct property_entry fx2_gpio_properties[] = {
	PROPERTY_ENTRY_STRING_ARRAY("gpio-line-names", fx2_gpio_names),
	{ }
};

static const struct software_node fx2_gpio_node = {
	.name = "fx2-gpio",
	.properties = fx2_gpio_properties,
};

struct fx2_gpio {
	struct gpio_chip chip;
	struct usb_device *udev;
	struct usb_interface *intf;

	/* The one buffer of the board's requests, DMA-safe, and what serialises them. */
	struct mutex io_lock;
	u8 *buffer;

	/* What the irq core has asked for since the bus lock was taken... */
	struct mutex irq_lock;
	u64 want_enabled;
	u64 want_rising;
	u64 want_falling;

	/* ...and what the poller acts on, handed over when the bus lock is let go. */
	spinlock_t edge_lock;
	u64 enabled;
	u64 rising;
	u64 falling;
	u64 unsampled;	/* enabled lines whose level the poller has yet to read once */
	bool gone;	/* disconnected: the poller may not start again */

	/* gpiolib asks each line's direction as it registers the chip: one read answers all 40. */
	bool registering;
	u64 registered_outputs;

	struct workqueue_struct *poller;
	struct work_struct poll_work;
	bool polling;	/* the poller's loop runs on while this is set */
};

/* One request whose data stage, of exactly length bytes, is the buffer's. */
static int fx2_gpio_transfer(struct fx2_gpio *fx2, bool to_board, u8 request, u16 index,
			     u16 length)
{
	unsigned int pipe = to_board ? usb_sndctrlpipe(fx2->udev, 0) :
				       usb_rcvctrlpipe(fx2->udev, 0);
	u8 type = to_board ? BOARD_REQUEST_TYPE_OUT : BOARD_REQUEST_TYPE;
	int ret;

	ret = usb_control_msg(fx2->udev, pipe, request, type, 0, index, fx2->buffer, length,
			      FX2_GPIO_TIMEOUT_MS);
	if (ret < 0)
		return ret;
	return ret == length ? 0 : -EIO;
}

/* One byte of each port from the state request (levels, latches or directions), as 40 bits. */
static int fx2_gpio_read_state(struct fx2_gpio *fx2, unsigned int part, u64 *bits)
{
	unsigned int port;
	int ret;

	mutex_lock(&fx2->io_lock);
	ret = fx2_gpio_transfer(fx2, false, BOARD_READ_STATE_REQUEST, 0, BOARD_STATE_LENGTH);
	if (!ret) {
		*bits = 0;
		for (port = 0; port < BOARD_PORT_COUNT; port++)
			*bits |= (u64)fx2->buffer[part + port] << (8 * port);
	}
	mutex_unlock(&fx2->io_lock);
	return ret;
}

static int fx2_gpio_change_pins(struct fx2_gpio *fx2, unsigned int port, u8 set, u8 clear)
{
	int ret;

	mutex_lock(&fx2->io_lock);
	fx2->buffer[BOARD_CHANGE_PINS_SET] = set;
	fx2->buffer[BOARD_CHANGE_PINS_CLEAR] = clear;
	fx2->buffer[BOARD_CHANGE_PINS_TOGGLE] = 0;
	ret = fx2_gpio_transfer(fx2, true, BOARD_CHANGE_PINS_REQUEST, port,
				BOARD_CHANGE_PINS_LENGTH);
	mutex_unlock(&fx2->io_lock);
	return ret;
}

static int fx2_gpio_set_direction(struct fx2_gpio *fx2, unsigned int offset, bool output)
{
	int ret;

	mutex_lock(&fx2->io_lock);
	fx2->buffer[BOARD_SET_DIRECTIONS_MASK] = BIT(offset % 8);
	fx2->buffer[BOARD_SET_DIRECTIONS_OUTPUTS] = output ? BIT(offset % 8) : 0;
	ret = fx2_gpio_transfer(fx2, true, BOARD_SET_DIRECTIONS_REQUEST, offset / 8,
				BOARD_SET_DIRECTIONS_LENGTH);
	mutex_unlock(&fx2->io_lock);
	return ret;
}

static int fx2_gpio_get(struct gpio_chip *chip, unsigned int offset)
{
	u64 levels;
	int ret;

	ret = fx2_gpio_read_state(gpiochip_get_data(chip), BOARD_STATE_LEVELS, &levels);
	if (ret)
		return ret;
	return (levels >> offset) & 1;
}

static int fx2_gpio_get_multiple(struct gpio_chip *chip, unsigned long *mask,
				 unsigned long *bits)
{
	unsigned int offset;
	u64 levels;
	int ret;

	ret = fx2_gpio_read_state(gpiochip_get_data(chip), BOARD_STATE_LEVELS, &levels);
	if (ret)
		return ret;
	for_each_set_bit(offset, mask, FX2_GPIO_LINES)
		__assign_bit(offset, bits, (levels >> offset) & 1);
	return 0;
}

/* gpiolib's set has no way to report a failure: the reason goes to the log. */
static void fx2_gpio_report(struct fx2_gpio *fx2, int ret)
{
	if (ret && ret != -ENODEV)
		dev_err_ratelimited(&fx2->intf->dev, "the board did not take a change of pins: %d\n",
				    ret);
}

static void fx2_gpio_set(struct gpio_chip *chip, unsigned int offset, int value)
{
	struct fx2_gpio *fx2 = gpiochip_get_data(chip);
	u8 pin = BIT(offset % 8);

	fx2_gpio_report(fx2, fx2_gpio_change_pins(fx2, offset / 8, value ? pin : 0,
						  value ? 0 : pin));
}

static void fx2_gpio_set_multiple(struct gpio_chip *chip, unsigned long *mask,
				  unsigned long *bits)
{
	struct fx2_gpio *fx2 = gpiochip_get_data(chip);
	unsigned long offset, pins;
	u8 high;
	int ret;

	for_each_set_clump8(offset, pins, mask, FX2_GPIO_LINES) {
		high = bitmap_get_value8(bits, offset) & pins;
		ret = fx2_gpio_change_pins(fx2, offset / 8, high, pins & ~high);
		fx2_gpio_report(fx2, ret);
		if (ret)
			return;
	}
}

static int fx2_gpio_get_direction(struct gpio_chip *chip, unsigned int offset)
{
	struct fx2_gpio *fx2 = gpiochip_get_data(chip);
	u64 outputs = fx2->registered_outputs;
	int ret;

	if (!fx2->registering) {
		ret = fx2_gpio_read_state(fx2, BOARD_STATE_DIRECTIONS, &outputs);
		if (ret)
			return ret;
	}
	return (outputs >> offset) & 1 ? GPIO_LINE_DIRECTION_OUT : GPIO_LINE_DIRECTION_IN;
}

static int fx2_gpio_direction_input(struct gpio_chip *chip, unsigned int offset)
{
	return fx2_gpio_set_direction(gpiochip_get_data(chip), offset, false);
}

/* The latch first, so that the pin drives the level asked for from its first moment. */
static int fx2_gpio_direction_output(struct gpio_chip *chip, unsigned int offset, int value)
{
	struct fx2_gpio *fx2 = gpiochip_get_data(chip);
	u8 pin = BIT(offset % 8);
	int ret;

	ret = fx2_gpio_change_pins(fx2, offset / 8, value ? pin : 0, value ? 0 : pin);
	if (ret)
		return ret;
	return fx2_gpio_set_direction(fx2, offset, true);
}

static void fx2_gpio_poll(struct work_struct *work)
{
	struct fx2_gpio *fx2 = container_of(work, struct fx2_gpio, poll_work);
	u64 levels, last = 0, changed, fire;
	DECLARE_BITMAP(pending, FX2_GPIO_LINES);
	unsigned int offset, irq;
	unsigned long period;
	int ret;

	while (READ_ONCE(fx2->polling)) {
		ret = fx2_gpio_read_state(fx2, BOARD_STATE_LEVELS, &levels);
		if (ret == -ENODEV || ret == -ESHUTDOWN)
			return;	/* unplugged: disconnect is on its way */
		if (ret) {
			dev_err_ratelimited(&fx2->intf->dev, "reading the board for edges: %d\n",
					    ret);
		} else {
			changed = levels ^ last;
			spin_lock_irq(&fx2->edge_lock);
			fire = fx2->enabled & ~fx2->unsampled &
			       ((changed & levels & fx2->rising) |
				(changed & ~levels & fx2->falling));
			fx2->unsampled = 0;
			spin_unlock_irq(&fx2->edge_lock);
			last = levels;

			/* 40 lines: more than an unsigned long holds where it has 32 bits. */
			bitmap_from_u64(pending, fire);
			for_each_set_bit(offset, pending, FX2_GPIO_LINES) {
				irq = irq_find_mapping(fx2->chip.irq.domain, offset);
				if (irq)
					handle_nested_irq(irq);
			}
		}
		period = clamp(READ_ONCE(poll_ms), 1U, 1000U) * USEC_PER_MSEC;
		/* A high-resolution sleep: the period is the board's, not the tick's. */
		usleep_range(period, period + period / 16);
	}
}

static void fx2_gpio_irq_mask(struct irq_data *d)
{
	struct gpio_chip *chip = irq_data_get_irq_chip_data(d);
	struct fx2_gpio *fx2 = gpiochip_get_data(chip);
	irq_hw_number_t hwirq = irqd_to_hwirq(d);

	fx2->want_enabled &= ~BIT_ULL(hwirq);
	gpiochip_disable_irq(chip, hwirq);
}

static void fx2_gpio_irq_unmask(struct irq_data *d)
{
	struct gpio_chip *chip = irq_data_get_irq_chip_data(d);
	struct fx2_gpio *fx2 = gpiochip_get_data(chip);
	irq_hw_number_t hwirq = irqd_to_hwirq(d);

	gpiochip_enable_irq(chip, hwirq);
	fx2->want_enabled |= BIT_ULL(hwirq);
}

static int fx2_gpio_irq_set_type(struct irq_data *d, unsigned int type)
{
	struct fx2_gpio *fx2 = gpiochip_get_data(irq_data_get_irq_chip_data(d));
	u64 line = BIT_ULL(irqd_to_hwirq(d));

	/* A level would fire at every read: only edges. */
	if (type & ~IRQ_TYPE_EDGE_BOTH)
		return -EINVAL;
	fx2->want_rising = type & IRQ_TYPE_EDGE_RISING ? fx2->want_rising | line :
							 fx2->want_rising & ~line;
	fx2->want_falling = type & IRQ_TYPE_EDGE_FALLING ? fx2->want_falling | line :
							   fx2->want_falling & ~line;
	return 0;
}

static void fx2_gpio_irq_bus_lock(struct irq_data *d)
{
	struct fx2_gpio *fx2 = gpiochip_get_data(irq_data_get_irq_chip_data(d));

	mutex_lock(&fx2->irq_lock);
}

/* Here, where sleeping is allowed, the poller starts or stops. */
static void fx2_gpio_irq_bus_sync_unlock(struct irq_data *d)
{
	struct fx2_gpio *fx2 = gpiochip_get_data(irq_data_get_irq_chip_data(d));
	bool poll;

	spin_lock_irq(&fx2->edge_lock);
	fx2->unsampled |= fx2->want_enabled & ~fx2->enabled;
	fx2->enabled = fx2->want_enabled;
	fx2->rising = fx2->want_rising;
	fx2->falling = fx2->want_falling;
	poll = fx2->enabled && !fx2->gone;
	spin_unlock_irq(&fx2->edge_lock);

	if (poll && !fx2->polling) {
		WRITE_ONCE(fx2->polling, true);
		queue_work(fx2->poller, &fx2->poll_work);
	} else if (!poll && fx2->polling) {
		WRITE_ONCE(fx2->polling, false);
		cancel_work_sync(&fx2->poll_work);
	}
	mutex_unlock(&fx2->irq_lock);
}

static const struct irq_chip fx2_gpio_irq_chip = {
	.name = "fx2-gpio",
	.irq_mask = fx2_gpio_irq_mask,
	.irq_unmask = fx2_gpio_irq_unmask,
	.irq_set_type = fx2_gpio_irq_set_type,
	.irq_bus_lock = fx2_gpio_irq_bus_lock,
	.irq_bus_sync_unlock = fx2_gpio_irq_bus_sync_unlock,
	.flags = IRQCHIP_IMMUTABLE,
	GPIOCHIP_IRQ_RESOURCE_HELPERS,
};

/* A board of ours whose firmware is older, or another firmware behind the same IDs. */
static int fx2_gpio_check_features(struct fx2_gpio *fx2)
{
	struct device *dev = &fx2->intf->dev;
	u16 offers;
	u8 version;
	int ret;

	mutex_lock(&fx2->io_lock);
	ret = fx2_gpio_transfer(fx2, false, BOARD_FEATURES_REQUEST, 0, BOARD_FEATURES_LENGTH);
	version = fx2->buffer[0];
	offers = fx2->buffer[2] | fx2->buffer[3] << 8;
	mutex_unlock(&fx2->io_lock);
	if (ret == -EPIPE) {
		dev_info(dev, "left alone: it refuses the features request, so it has no version-2 requests\n");
		return -ENODEV;
	}
	if (ret) {
		dev_info(dev, "left alone: the features request failed (%d)\n", ret);
		return -ENODEV;
	}
	if (version < BOARD_PROTOCOL_VERSION || (offers & FX2_GPIO_NEEDS) != FX2_GPIO_NEEDS) {
		dev_info(dev, "left alone: the board offers protocol version %u, requests 0x%04x; 0x%04x needed\n",
			 version, offers, FX2_GPIO_NEEDS);
		return -ENODEV;
	}
	return 0;
}

static void fx2_gpio_free(struct fx2_gpio *fx2)
{
	if (fx2->poller)
		destroy_workqueue(fx2->poller);
	kfree(fx2->buffer);
	kfree(fx2->chip.label);
	usb_put_dev(fx2->udev);
	kfree(fx2);
}

static int fx2_gpio_probe(struct usb_interface *intf, const struct usb_device_id *id)
{
	struct usb_device *udev = interface_to_usbdev(intf);
	struct gpio_irq_chip *girq;
	struct fx2_gpio *fx2;
	int ret;

	fx2 = kzalloc(sizeof(*fx2), GFP_KERNEL);
	if (!fx2)
		return -ENOMEM;
	fx2->udev = usb_get_dev(udev);
	fx2->intf = intf;
	mutex_init(&fx2->io_lock);
	mutex_init(&fx2->irq_lock);
	spin_lock_init(&fx2->edge_lock);
	INIT_WORK(&fx2->poll_work, fx2_gpio_poll);

	ret = -ENOMEM;
	fx2->buffer = kmalloc(BOARD_STATE_LENGTH, GFP_KERNEL);
	if (!fx2->buffer)
		goto fail;
	ret = fx2_gpio_check_features(fx2);
	if (ret)
		goto fail;

	ret = -ENOMEM;
	/* The bus path stays the same when the board is plugged into the same socket again. */
	if (udev->serial)
		fx2->chip.label = kasprintf(GFP_KERNEL, "fx2-control %s %s", dev_name(&udev->dev),
					    udev->serial);
	else
		fx2->chip.label = kasprintf(GFP_KERNEL, "fx2-control %s", dev_name(&udev->dev));
	fx2->poller = alloc_ordered_workqueue("fx2-gpio %s", 0, dev_name(&udev->dev));
	if (!fx2->chip.label || !fx2->poller)
		goto fail;

	fx2->chip.parent = &intf->dev;
	fx2->chip.owner = THIS_MODULE;
	fx2->chip.base = -1;
	fx2->chip.ngpio = FX2_GPIO_LINES;
	fx2->chip.fwnode = software_node_fwnode(&fx2_gpio_node);
	fx2->chip.can_sleep = true;
	fx2->chip.get = fx2_gpio_get;
	fx2->chip.get_multiple = fx2_gpio_get_multiple;
	fx2->chip.set = fx2_gpio_set;
	fx2->chip.set_multiple = fx2_gpio_set_multiple;
	fx2->chip.get_direction = fx2_gpio_get_direction;
	fx2->chip.direction_input = fx2_gpio_direction_input;
	fx2->chip.direction_output = fx2_gpio_direction_output;
	/* No free: a released line keeps its level and direction, so a relay stays on. */

	girq = &fx2->chip.irq;
	gpio_irq_chip_set_chip(girq, &fx2_gpio_irq_chip);
	girq->threaded = true;
	girq->handler = handle_simple_irq;
	girq->default_type = IRQ_TYPE_NONE;

	ret = fx2_gpio_read_state(fx2, BOARD_STATE_DIRECTIONS, &fx2->registered_outputs);
	if (ret)
		goto fail;
	fx2->registering = true;
	ret = gpiochip_add_data(&fx2->chip, fx2);
	fx2->registering = false;
	if (ret)
		goto fail;
	usb_set_intfdata(intf, fx2);
	return 0;

fail:
	fx2_gpio_free(fx2);
	return ret;
}

static void fx2_gpio_disconnect(struct usb_interface *intf)
{
	struct fx2_gpio *fx2 = usb_get_intfdata(intf);

	mutex_lock(&fx2->irq_lock);
	spin_lock_irq(&fx2->edge_lock);
	fx2->gone = true;
	spin_unlock_irq(&fx2->edge_lock);
	WRITE_ONCE(fx2->polling, false);
	cancel_work_sync(&fx2->poll_work);
	mutex_unlock(&fx2->irq_lock);

	gpiochip_remove(&fx2->chip);
	/* A call that gpiolib let in before the removal finishes before the memory goes. */
	mutex_lock(&fx2->io_lock);
	mutex_unlock(&fx2->io_lock);
	usb_set_intfdata(intf, NULL);
	fx2_gpio_free(fx2);
}

static const struct usb_device_id fx2_gpio_ids[] = {
	{ USB_DEVICE_INTERFACE_CLASS(0x04b4, 0x8613, USB_CLASS_VENDOR_SPEC) },
	{ }
};
MODULE_DEVICE_TABLE(usb, fx2_gpio_ids);

static struct usb_driver fx2_gpio_driver = {
	.name = "fx2-gpio",
	.probe = fx2_gpio_probe,
	.disconnect = fx2_gpio_disconnect,
	.id_table = fx2_gpio_ids,
};

static int __init fx2_gpio_init(void)
{
	int ret;

	ret = software_node_register(&fx2_gpio_node);
	if (ret)
		return ret;
	ret = usb_register(&fx2_gpio_driver);
	if (ret)
		software_node_unregister(&fx2_gpio_node);
	return ret;
}
module_init(fx2_gpio_init);

static void __exit fx2_gpio_exit(void)
{
	usb_deregister(&fx2_gpio_driver);
	software_node_unregister(&fx2_gpio_node);
}
module_exit(fx2_gpio_exit);

MODULE_DESCRIPTION("fx2-control board's ports as a GPIO chip");
MODULE_LICENSE("GPL");
