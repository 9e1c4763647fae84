// A decoded code becomes a customer through the service, completed from the
// day's booking list, which often knows the delivery e-mail the service
// record lacks. A lookup never fails: a failure is an error text for the clip.
import type { Customer } from "../core/backend_records";
import { currentAuthToken } from "../core/auth_token";
import { fetchCustomerByQr, fetchCustomersToday } from "../core/commands";
import { errorText } from "../core/error_text";
import { localDateString } from "../core/local_date";
import { redactQr } from "../core/qr_redaction";
import { hydrateFromManifest, matchManifestByQr } from "./qr_evidence";

export type QrLookup = { customer: Customer } | { error: string };

export async function lookupCustomerByQr(code: string, tag: "QR" | "Photo QR"): Promise<QrLookup> {
  const token = currentAuthToken();
  const shown = `"${redactQr(code)}"`;
  let found: Customer;
  try {
    found = await fetchCustomerByQr(code, token);
  } catch (failure) {
    const primaryError = errorText(failure);
    console.warn(`[${tag}] Primary lookup failed for ${shown}: ${primaryError}`);
    if (!token) return { error: primaryError };
    try {
      const match = matchManifestByQr(await fetchCustomersToday(token, localDateString()), code);
      if (!match) return { error: primaryError };
      console.log(`[${tag}] Matched from today's manifest: ${match.name}`);
      return { customer: match };
    } catch (fallbackFailure) {
      return { error: errorText(fallbackFailure) };
    }
  }

  if (token) {
    try {
      const manifest = await fetchCustomersToday(token, found.jump_date || localDateString());
      const hydrated = hydrateFromManifest(found, manifest, code);
      if (hydrated.email && !found.email) {
        console.log(`[${tag}] Customer matched with delivery email from manifest: ${hydrated.name} (${hydrated.id})`);
      } else {
        console.log(`[${tag}] Customer matched: ${hydrated.name} (${hydrated.id})`);
      }
      return { customer: hydrated };
    } catch (failure) {
      console.warn(`[${tag}] Authenticated customer manifest hydration failed for ${shown}: ${errorText(failure)}`);
    }
  }
  console.log(`[${tag}] Customer matched: ${found.name} (${found.id})`);
  return { customer: found };
}
