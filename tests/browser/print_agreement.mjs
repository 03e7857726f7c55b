// Prints, case by case, whether the preview agrees with the reference (receiptline's own SVG, the
// encoder's lines, zbarimg's reading of the codes) and the figures per group, e.g.
//   node print_agreement.mjs              all cases
//   node print_agreement.mjs japanese     only cases whose name holds "japanese"
// Not a test: it reports, so that the figures before and after a change can be compared.
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { openReceiptPage } from "./receipt_page.mjs";
import { compareReceipt } from "./preview_agreement.mjs";
import { acceptanceCases } from "./script_documents.mjs";

const filter = process.argv[2] ?? "";
const pictures = process.env.SCREENSHOT_DIR ?? mkdtempSync(join(tmpdir(), "preview-agreement-"));
const page = await openReceiptPage();
const totals = new Map();
try {
  for (const receipt of acceptanceCases().filter((c) => c.name.includes(filter))) {
    const result = await compareReceipt(page, receipt, pictures);
    const mark = (ok) => (ok ? "agree" : "DIFFER");
    console.log(`${receipt.group.padEnd(12)} ${receipt.name.padEnd(44)} lines ${mark(result.linesAgree).padEnd(6)} ` +
      `codes ${mark(result.codesAgree).padEnd(6)} warnings ${result.warnings.length}${result.failure ? ` threw ${result.failure}` : ""}`);
    const total = totals.get(receipt.group) ?? { agree: 0, all: 0 };
    total.all += 1;
    if (result.agrees && result.warnings.length === 0) total.agree += 1;
    totals.set(receipt.group, total);
  }
} finally {
  await page.close();
}
for (const [group, { agree, all }] of totals) console.log(`${group}: ${agree} of ${all} cases agree (words, codes, no warnings)`);
console.log(`pictures in ${pictures}`);
