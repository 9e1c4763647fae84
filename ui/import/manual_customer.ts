// A customer the operator typed in by hand, for clips no QR code matched.
import type { Customer } from "../core/backend_records";
import { localDateString } from "../core/local_date";

export function manualCustomer(name: string, email: string, now: Date = new Date()): Customer {
  return {
    id: `manual_${now.getTime()}`,
    name: name.trim(),
    email: email.trim(),
    jump_date: localDateString(now),
    qr_code: "",
    video_status: "editing",
  };
}
