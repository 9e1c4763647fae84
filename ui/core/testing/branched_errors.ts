// The core's error texts that interface code compares against (the rest it
// only shows), in the exact wording the core uses.
export const BRANCHED_ERRORS = {
  renderAlreadyInProgress: "A render is already in progress. Cancel it or wait for it to complete.",
  renderCancelled: "Render cancellation requested",
  driveAlreadyGone: (drivePath: string) =>
    `Cannot resolve drive path: ${drivePath}: No such file or directory (os error 2)`,
  customerUnknownToService: (customerId: string) =>
    `Failed to update customer contact (404): Customer ${customerId} not found`,
  sessionExpired: (action: string) => `Session expired while trying to ${action}. Sign in again, then retry.`,
  installAcrossVolumes: "Could not move Sorvane into Applications: Invalid cross-device link (os error 18)",
  commandNotFound: (command: string) => `Command ${command} not found`,
} as const;
