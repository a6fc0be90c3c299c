/*
 * Serves emulated USB device nodes through umockdev, so that a program using usbfs talks to the
 * software models. Each added device gets an ioctl handler and a sysfs record; its submitted URBs
 * are run against the model and move to a finished queue, from which the submitting file reaps
 * them. IN URBs without an answer wait in a second queue until a later frame makes one. One mutex
 * guards the queues and the model calls of all the devices.
 */
#include "usbif/model/umockdev_adapters.h"

#include <linux/ioctl.h>
#include <linux/usbdevice_fs.h>
#include <umockdev.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <list>
#include <vector>

#include "platform/strformat.h"

namespace usbif_model {

namespace {

// A submitted URB and the open file of the device it came on.
struct Urb {
  UMockdevIoctlClient* client = nullptr;
  // One owned reference, dropped at reaping, in DropClient or in the destructor.
  UMockdevIoctlData* data = nullptr;
};

// What one emulated device node serves.
struct Served {
  // Exactly one of the two pointers is set, before the node is attached; Unplugged() relies on it.
  AdapterModel* model = nullptr;     // a frame-protocol adapter, or
  UpdaterModel* updater = nullptr;   // an updater device on endpoint 0
  std::mutex* mutex = nullptr;
  UMockdevIoctlBase* handler = nullptr;
  bool claimed = false;
  std::deque<Urb> in_flight;  // IN URBs waiting for an answer
  // URBs ready to be reaped. As with usbfs, each is reaped only through the
  // file it was submitted on: a program that has the device open twice
  // (one thread updating it, another reading its state) never gets the
  // other file's URB, whose memory that file's owner may free or reuse.
  std::deque<Urb> finished;
};

// The data is the local copy of the caller's URB; client_addr holds the caller's own address of
// it.
usbdevfs_urb* UrbOf(UMockdevIoctlData* data) { return reinterpret_cast<usbdevfs_urb*>(data->data); }

bool Unplugged(const Served& s) {
  return s.model ? s.model->Unplugged() : s.updater->Unplugged();
}

// A control URB: the setup packet, then the data stage, in one buffer.
void Control(Served& s, usbdevfs_urb* urb) {
  urb->actual_length = 0;
  // Starts as a stall, so every early return below refuses the request; only the last line makes
  // it a success.
  urb->status = -EPIPE;
  if (s.updater == nullptr || urb->buffer_length < 8) return;
  const uint8_t* b = static_cast<const uint8_t*>(urb->buffer);
  ControlSetup setup;
  setup.request_type = b[0];
  setup.request = b[1];
  setup.value = static_cast<uint16_t>(b[2] | b[3] << 8);
  setup.index = static_cast<uint16_t>(b[4] | b[5] << 8);
  setup.length = static_cast<uint16_t>(b[6] | b[7] << 8);
  // The data stage is bounded by both the request and the buffer: length 128 with a 72-byte buffer
  // leaves room for 64.
  const size_t room = std::min<size_t>(setup.length, static_cast<size_t>(urb->buffer_length) - 8);
  std::vector<uint8_t> reply;
  const bool to_host = (setup.request_type & 0x80) != 0;
  if (!s.updater->Control(setup, std::span<const uint8_t>(b + 8, to_host ? 0 : room), &reply))
    return;
  if (to_host) {
    if (reply.size() > room) return;
    std::memcpy(static_cast<uint8_t*>(urb->buffer) + 8, reply.data(), reply.size());
    // The length covers the data stage alone, without the 8 setup bytes.
    urb->actual_length = static_cast<int>(reply.size());
  } else {
    urb->actual_length = static_cast<int>(room);
  }
  urb->status = 0;
}

// Hands the model's answers to waiting IN URBs, in order.
void Deliver(Served& s) {
  if (s.model == nullptr) return;
  // An unplugged model answers every take with a stall, so the loop empties the queue and each
  // waiting URB fails with -EPIPE.
  while (!s.in_flight.empty() && (s.model->HasAnswer() || s.model->Unplugged())) {
    Answer answer = s.model->TakeAnswer();
    if (answer.kind == Answer::kNothing) break;
    const Urb done = s.in_flight.front();
    s.in_flight.pop_front();
    usbdevfs_urb* urb = UrbOf(done.data);
    urb->actual_length = 0;
    if (answer.kind == Answer::kStall) {
      urb->status = -EPIPE;
    } else if (answer.bytes.size() > static_cast<size_t>(urb->buffer_length)) {
      // The answer is used up although none of it is copied, so the next URB gets the one after
      // it.
      urb->status = -EOVERFLOW;
    } else {
      std::memcpy(urb->buffer, answer.bytes.data(), answer.bytes.size());
      urb->actual_length = static_cast<int>(answer.bytes.size());
      urb->status = 0;
    }
    s.finished.push_back(done);
  }
}

// Fails the call as the kernel fails one whose pointer it cannot read: the
// emulation gives no data when it could not reach the caller's memory.
gboolean Fault(UMockdevIoctlClient* client) {
  umockdev_ioctl_client_complete(client, -1, EFAULT);
  return TRUE;
}

// Runs one usbfs call. TRUE means that the client has been completed, here or in Fault, and each
// path must do that once; FALSE leaves the call to umockdev.
gboolean HandleIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer user_data) {
  Served& s = *static_cast<Served*>(user_data);
  // Held for the whole call, as the model and the queues change together. Code outside that
  // touches a model while a program runs can take the same lock through UmockdevAdapters::mutex().
  std::lock_guard<std::mutex> lock(*s.mutex);
  const unsigned long request = umockdev_ioctl_client_get_request(client);
  UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
  switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
      UMockdevIoctlData* d = umockdev_ioctl_data_resolve(arg, 0, sizeof(guint32), nullptr);
      if (d == nullptr) return Fault(client);
      *reinterpret_cast<guint32*>(d->data) =
          USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
          USBDEVFS_CAP_REAP_AFTER_DISCONNECT | USBDEVFS_CAP_ZERO_PACKET;
      umockdev_ioctl_data_unref(d);
      umockdev_ioctl_client_complete(client, 0, 0);
      return TRUE;
    }
    case USBDEVFS_CLAIMINTERFACE:
      if (s.claimed) {
        umockdev_ioctl_client_complete(client, -1, EBUSY);
      } else {
        s.claimed = true;
        umockdev_ioctl_client_complete(client, 0, 0);
      }
      return TRUE;
    case USBDEVFS_RELEASEINTERFACE:
      s.claimed = false;
      umockdev_ioctl_client_complete(client, 0, 0);
      return TRUE;
    // Accepted without effect: queued URBs, the claim and the model stay as they are.
    case USBDEVFS_CLEAR_HALT:
    case USBDEVFS_RESET:
    case USBDEVFS_RESETEP:
    case USBDEVFS_SETINTERFACE:
    case USBDEVFS_SETCONFIGURATION:
      umockdev_ioctl_client_complete(client, 0, 0);
      return TRUE;
    case USBDEVFS_SUBMITURB: {
      if (Unplugged(s)) {
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return TRUE;
      }
      UMockdevIoctlData* data = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
      if (data == nullptr) return Fault(client);
      usbdevfs_urb* urb = UrbOf(data);
      UMockdevIoctlData* buffer =
          umockdev_ioctl_data_resolve(data, G_STRUCT_OFFSET(usbdevfs_urb, buffer),
                                      static_cast<gsize>(urb->buffer_length), nullptr);
      if (buffer == nullptr && urb->buffer_length > 0) {
        // The URB's buffer would still point into the caller.
        umockdev_ioctl_data_unref(data);
        return Fault(client);
      }
      if (buffer != nullptr) umockdev_ioctl_data_unref(buffer);  // kept alive by `data`
      // From here the ioctl succeeds whatever happens to the transfer; failures travel in the
      // URB's status.
      const Urb submitted{client, data};
      if (urb->type == USBDEVFS_URB_TYPE_CONTROL) {
        Control(s, urb);
        s.finished.push_back(submitted);
      } else if (s.model == nullptr) {
        // An updater has no bulk endpoints here, so anything but a control URB stalls.
        urb->actual_length = 0;
        urb->status = -EPIPE;
        s.finished.push_back(submitted);
      } else if (urb->endpoint & 0x80) {
        s.in_flight.push_back(submitted);
        Deliver(s);
      } else {
        const bool ok = s.model->Out(std::span<const uint8_t>(
            static_cast<const uint8_t*>(urb->buffer), static_cast<size_t>(urb->buffer_length)));
        urb->actual_length = ok ? urb->buffer_length : 0;
        urb->status = ok ? 0 : -EPIPE;
        s.finished.push_back(submitted);
        Deliver(s);  // a read frame may have made an answer for a waiting IN URB
      }
      umockdev_ioctl_client_complete(client, 0, 0);
      return TRUE;
    }
    case USBDEVFS_REAPURB:
    case USBDEVFS_REAPURBNDELAY: {
      // Both reap calls return at once: with nothing finished for this file the result is EAGAIN,
      // even for the form that blocks in the kernel. The first match is taken, so a file gets its
      // URBs in the order they finished.
      Deliver(s);
      const auto mine = std::find_if(s.finished.begin(), s.finished.end(),
                                     [&](const Urb& u) { return u.client == client; });
      if (mine == s.finished.end()) {
        umockdev_ioctl_client_complete(client, -1, EAGAIN);
        return TRUE;
      }
      // The finished URB stays to be reaped again when the answer cannot be
      // written.
      UMockdevIoctlData* pointer = umockdev_ioctl_data_resolve(arg, 0, sizeof(gpointer), nullptr);
      if (pointer == nullptr) return Fault(client);
      UMockdevIoctlData* data = mine->data;
      s.finished.erase(mine);
      // The caller is given back the address of its own URB, as usbfs does; the queue's reference
      // is dropped only afterwards.
      umockdev_ioctl_data_set_ptr(pointer, 0, data);
      umockdev_ioctl_data_unref(pointer);
      umockdev_ioctl_data_unref(data);
      umockdev_ioctl_client_complete(client, 0, 0);
      return TRUE;
    }
    case USBDEVFS_DISCARDURB: {
      if (arg == nullptr || arg->data == nullptr) return Fault(client);
      // The argument is the URB's address itself, so it is compared and not followed.
      const gulong address = reinterpret_cast<gulong>(*reinterpret_cast<void**>(arg->data));
      for (auto it = s.in_flight.begin(); it != s.in_flight.end(); ++it) {
        if (it->client != client || it->data->client_addr != address) continue;
        // A cancelled URB is not gone: it moves to the finished queue and the caller must still
        // reap it, with -ENOENT as its status.
        UrbOf(it->data)->status = -ENOENT;
        UrbOf(it->data)->actual_length = 0;
        s.finished.push_back(*it);
        s.in_flight.erase(it);
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
      }
      // An URB already finished, or submitted on another file, cannot be discarded.
      umockdev_ioctl_client_complete(client, -1, EINVAL);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// A closed file's URBs go with it, unreaped, as usbfs drops them.
void DropClient(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer user_data) {
  Served& s = *static_cast<Served*>(user_data);
  std::lock_guard<std::mutex> lock(*s.mutex);
  // Only this file's URBs are dropped, each with its reference; others on the same device keep
  // their order.
  for (std::deque<Urb>* queue : {&s.in_flight, &s.finished}) {
    for (auto it = queue->begin(); it != queue->end();) {
      if (it->client != client) {
        ++it;
        continue;
      }
      umockdev_ioctl_data_unref(it->data);
      it = queue->erase(it);
    }
  }
}

// A device descriptor with the adapter's IDs and one vendor interface with
// bulk OUT 0x02 and bulk IN 0x81, as hex text for the sysfs attribute.
std::string Descriptors(usbif::UsbId id) {
  // The IDs go in low byte first: vendor 0x1234 becomes the text 3412.
  const uint8_t bytes[] = {0x12,
                           0x01,
                           0x00,
                           0x02,
                           0x00,
                           0x00,
                           0x00,
                           0x40,
                           static_cast<uint8_t>(id.vendor),
                           static_cast<uint8_t>(id.vendor >> 8),
                           static_cast<uint8_t>(id.product),
                           static_cast<uint8_t>(id.product >> 8),
                           0x00,
                           0x01,
                           0x00,
                           0x00,
                           0x00,
                           0x01,
                           0x09,
                           0x02,
                           0x20,
                           0x00,
                           0x01,
                           0x01,
                           0x00,
                           0x80,
                           0x32,
                           0x09,
                           0x04,
                           0x00,
                           0x00,
                           0x02,
                           0xFF,
                           0x00,
                           0x00,
                           0x00,
                           0x07,
                           0x05,
                           0x02,
                           0x02,
                           0x00,
                           0x02,
                           0x00,
                           0x07,
                           0x05,
                           0x81,
                           0x02,
                           0x00,
                           0x02,
                           0x00};
  std::string hex;
  for (uint8_t b : bytes) platform::StrAppendf(hex, "%02x", b);
  return hex;
}

// Adds one sysfs record; `what` names it in the error.
bool AddRecord(UMockdevTestbed* testbed, const std::string& record, const char* what,
               std::string* error) {
  GError* gerror = nullptr;
  if (!umockdev_testbed_add_from_string(testbed, record.c_str(), &gerror)) {
    if (error) *error = gerror ? gerror->message : std::string("cannot add the ") + what;
    if (gerror) g_error_free(gerror);
    return false;
  }
  return true;
}

// The handler gets the address of `s`, so `s` must stay where it is until the handler is released.
// After a failure the entry remains in the list, and the destructor releases its handler.
bool Attach(UMockdevTestbed* testbed, std::mutex* mutex, Served& s, usbif::UsbId id,
            int device_number, std::string* error) {
  s.mutex = mutex;
  s.handler = umockdev_ioctl_base_new();
  g_signal_connect(s.handler, "handle-ioctl", G_CALLBACK(HandleIoctl), &s);
  g_signal_connect(s.handler, "client-vanished", G_CALLBACK(DropClient), &s);
  // The number is padded to three digits, 5 giving /dev/bus/usb/001/005, and must agree with the
  // names in the record.
  const std::string node = platform::StrPrintf("/dev/bus/usb/001/%03d", device_number);
  GError* gerror = nullptr;
  if (!umockdev_testbed_attach_ioctl(testbed, node.c_str(), s.handler, &gerror)) {
    if (error) *error = gerror ? gerror->message : "cannot attach the device node";
    if (gerror) g_error_free(gerror);
    return false;
  }
  // Each attribute ends with an escaped newline, which becomes part of its value, followed by the
  // real one that ends the record's line. The device number also serves as the port, so device 5
  // sits at 1-5.
  const std::string record = platform::StrPrintf(
      "P: /devices/usb1/1-%d\n"
      "N: bus/usb/001/%03d\n"
      "E: SUBSYSTEM=usb\n"
      "E: DRIVER=usb\n"
      "E: BUSNUM=001\n"
      "E: DEVNUM=%03d\n"
      "E: DEVNAME=%s\n"
      "E: DEVTYPE=usb_device\n"
      "A: bConfigurationValue=1\\n\n"
      "A: busnum=1\\n\n"
      "A: devnum=%d\\n\n"
      "A: speed=480\\n\n"
      "A: product=%s\\n\n"
      "H: descriptors=%s\n",
      device_number, device_number, device_number, node.c_str(), device_number,
      s.updater ? "Updater model" : "Adapter model", Descriptors(id).c_str());
  return AddRecord(testbed, record, "device", error);
}

}  // namespace

struct UmockdevAdapters::Impl {
  UMockdevTestbed* testbed = nullptr;
  std::mutex mutex;
  // A list, because the signal handlers keep pointers to its elements: adding a device must not
  // move the earlier ones.
  std::list<Served> served;
};

UmockdevAdapters::UmockdevAdapters() : impl_(std::make_unique<Impl>()) {
  impl_->testbed = umockdev_testbed_new();
}

UmockdevAdapters::~UmockdevAdapters() {
  // For each device the URB references go first, then the handler; the testbed goes last. The
  // models belong to the caller and are left alone.
  for (Served& s : impl_->served) {
    for (const Urb& u : s.in_flight) umockdev_ioctl_data_unref(u.data);
    for (const Urb& u : s.finished) umockdev_ioctl_data_unref(u.data);
    s.in_flight.clear();
    s.finished.clear();
    g_object_unref(s.handler);
  }
  g_object_unref(impl_->testbed);
}

// True only when the process runs with umockdev's preload library, without which opens would reach
// the real /dev and /sys.
bool UmockdevAdapters::Available() { return umockdev_in_mock_environment(); }

std::mutex& UmockdevAdapters::mutex() { return impl_->mutex; }

bool UmockdevAdapters::Add(AdapterModel& model, usbif::UsbId id, int device_number,
                           std::string* error) {
  // The model is stored by address and must live as long as this object serves it.
  Served& s = impl_->served.emplace_back();
  s.model = &model;
  return Attach(impl_->testbed, &impl_->mutex, s, id, device_number, error);
}

bool UmockdevAdapters::AddUpdater(UpdaterModel& model, usbif::UsbId id, int device_number,
                                  std::string* error) {
  Served& s = impl_->served.emplace_back();
  s.updater = &model;
  return Attach(impl_->testbed, &impl_->mutex, s, id, device_number, error);
}

// The hub takes device number 1 on bus 1, the bus that Attach uses for the other devices.
bool UmockdevAdapters::AddRootHub(int ports, std::string* error) {
  const std::string record = platform::StrPrintf(
      "P: /devices/usb1\n"
      "E: SUBSYSTEM=usb\n"
      "E: DEVTYPE=usb_device\n"
      "A: busnum=1\\n\n"
      "A: devnum=1\\n\n"
      "A: bDeviceClass=09\\n\n"
      "A: maxchild=%d\\n\n"
      "A: product=Emulated Host Controller\\n\n",
      ports);
  return AddRecord(impl_->testbed, record, "root hub", error);
}

bool UmockdevAdapters::AddFunction(int device_number, int interface_number,
                                   const std::string& text, std::string* error) {
  // The driver link must lead somewhere, as the kernel's does.
  gchar* sys = umockdev_testbed_get_sys_dir(impl_->testbed);
  std::error_code ec;
  std::filesystem::create_directories(std::string(sys) + "/bus/usb/drivers/usbfs", ec);
  g_free(sys);
  // From /sys/devices/usb1/1-5/1-5:1.0 the link's four steps up reach /sys, so it leads to the
  // directory made above. The interface number is decimal in the path and hex in the attribute: 10
  // gives 1.10 and 0a.
  const std::string record = platform::StrPrintf(
      "P: /devices/usb1/1-%d/1-%d:1.%d\n"
      "E: SUBSYSTEM=usb\n"
      "E: DEVTYPE=usb_interface\n"
      "E: DRIVER=usbfs\n"
      "A: bInterfaceNumber=%02x\\n\n"
      "A: interface=%s\\n\n"
      "L: driver=../../../../bus/usb/drivers/usbfs\n",
      device_number, device_number, interface_number, interface_number, text.c_str());
  return AddRecord(impl_->testbed, record, "function", error);
}

// Only sends the event; the model does not change. For transfers to fail as well, the model must
// be given the unplug fault.
void UmockdevAdapters::Uevent(int device_number, const char* action) {
  const std::string path = platform::StrPrintf("/sys/devices/usb1/1-%d", device_number);
  umockdev_testbed_uevent(impl_->testbed, path.c_str(), action);
}

}  // namespace usbif_model
