// A booked customer without footage yet: the code the camera flyer films
// before the jump, so the card's footage matches the customer on import.
import { useEffect, useMemo, useRef } from "react";
import type { Customer } from "../core/backend_records";
import { useAppStore } from "../core/app_store";
import { drawQr, QR_PIXELS, qrMatrix, quietZonePixels } from "./qr_drawing";
import "./sidebar.css";

function QrCanvas({ code }: { code: string }) {
  const matrix = useMemo(() => qrMatrix(code), [code]);
  const canvas = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    const context = canvas.current?.getContext("2d");
    if (!context) return;
    context.clearRect(0, 0, QR_PIXELS, QR_PIXELS);
    if (!matrix) return;
    try {
      drawQr(context, matrix);
    } catch {
      // A half-drawn symbol could scan wrong: leave the square empty instead.
      context.clearRect(0, 0, QR_PIXELS, QR_PIXELS);
    }
  }, [matrix]);
  const margin = matrix ? quietZonePixels(matrix.size) : 0;
  return (
    <div className="qr-square" style={{ padding: `${margin}px` }} data-quiet-zone={margin}>
      <canvas ref={canvas} width={QR_PIXELS} height={QR_PIXELS} aria-label={`QR code ${code}`} />
    </div>
  );
}

export function BookingQrCard({ customer }: { customer: Customer }) {
  const code = customer.qr_code;
  return (
    <div className="booking-card-screen">
      <p className="booking-card-top">Camera flyer · scan before jump</p>
      <div className="booking-card">
        <span className="booking-card-brand">SORVANE</span>
        {code ? <QrCanvas code={code} /> : <div className="qr-square qr-missing">No QR assigned to this booking</div>}
        {code && <code className="booking-card-code">{code}</code>}
        <span className="booking-card-name">{customer.name}</span>
        <span className="booking-card-time">Jump {customer.jump_time || "today"}</span>
      </div>
      <p className="booking-card-hint">
        Film this code before the jump — footage from the card then matches to <strong>{customer.name}</strong> automatically on import.
      </p>
    </div>
  );
}

/** The booking card of the selected customer of today's bookings, as the layout shows it. */
export function SelectedBookingCard() {
  const customer = useAppStore((s) => s.dayManifest.find((entry) => entry.id === s.selectedCustomerId));
  return customer ? <BookingQrCard customer={customer} /> : null;
}
