// Asked before card formatting is switched on: once on, every new camera
// card is erased after its verified copy without a further step.
import "./cards.css";

export function FormatConfirmDialog({ backupWithFolder, onCancel, onConfirm }: {
  /** Backup to SSD is on and a folder is chosen. */
  backupWithFolder: boolean;
  onCancel: () => void;
  onConfirm: () => void;
}) {
  return (
    <div className="card-dialog-backdrop" onMouseDown={(event) => event.target === event.currentTarget && onCancel()}>
      <div role="alertdialog" aria-modal="true" aria-labelledby="format-confirm-title" className="card-dialog">
        <h2 id="format-confirm-title">Enable SD card formatting?</h2>
        <p className="card-dialog-subtitle">This applies to camera-card imports for this app session only</p>
        <p>Sorvane will copy each card into local app storage first. Only after that copy verifies will it try to format the physical SD card.</p>
        <p>
          {backupWithFolder
            ? "It will also back up media to your selected SSD folder before formatting."
            : "SSD backup is off. Customer footage will still be kept in Sorvane's local app storage before formatting is attempted."}
        </p>
        <p className="card-dialog-warning">Formatting erases SD cards. Leave this off unless operators are ready for cards to be cleared after import.</p>
        <div className="card-dialog-buttons">
          <button type="button" className="card-dialog-cancel" onClick={onCancel} autoFocus>Cancel</button>
          <button type="button" className="card-dialog-danger" onClick={onConfirm}>Enable for This Session</button>
        </div>
      </div>
    </div>
  );
}
