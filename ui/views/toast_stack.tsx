// The toasts, newest last, at the bottom right, where they cover no working control.
import { AnimatePresence, motion } from "framer-motion";
import { AlertCircle, CheckCircle, Info, X } from "lucide-react";
import { useAppStore } from "../core/app_store";
import type { ToastType } from "../core/notifications";

const ICONS: Record<ToastType, typeof Info> = { error: AlertCircle, success: CheckCircle, info: Info };
const MOTION = { opacity: 0, x: 100, scale: 0.95 };

export function ToastStack() {
  const notifications = useAppStore((state) => state.notifications);
  const removeNotification = useAppStore((state) => state.removeNotification);
  return (
    <div className="toast-stack" aria-live="polite">
      <AnimatePresence>
        {notifications.map((toast) => {
          const Icon = ICONS[toast.type];
          return (
            <motion.div
              key={toast.id}
              className={`toast toast-${toast.type}`}
              role={toast.type === "error" ? "alert" : "status"}
              initial={MOTION}
              animate={{ opacity: 1, x: 0, scale: 1 }}
              exit={MOTION}
              transition={{ duration: 0.2 }}
            >
              <Icon className="toast-icon" aria-hidden="true" />
              <span className="toast-message">{toast.message}</span>
              <button type="button" className="toast-close" aria-label="Close" onClick={() => removeNotification(toast.id)}>
                <X aria-hidden="true" />
              </button>
            </motion.div>
          );
        })}
      </AnimatePresence>
    </div>
  );
}
