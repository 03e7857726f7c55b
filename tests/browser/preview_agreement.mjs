// Whether the preview agrees with the reference on one receipt, read in chromium as a person
// reads paper: the same words on the same lines (as receiptline's own SVG of the document, or as
// the lines the encoder was given) and the same codes read by zbarimg. Used by the acceptance
// test and by print_agreement.mjs, which prints the figures case by case.
import { join } from "node:path";
import { renderReceipt } from "../../clients/js/preview/index.js";

/**
 * receipt: { name, bytes, options, turned?, ruleAsText?, svg? (receiptline's SVG), lines? (expected
 * lines), scanned }. A receipt printed upside down (turned) is read with the preview's `turned`
 * option, as one holds the paper; its lines as printed, unturned, come back too. With ruleAsText
 * (see script_documents.mjs), the preview's rows of one repeated character are rules printed as
 * text, left out of `ours` and given as `rules`. Returns { name, ours, theirs, codes, warnings,
 * printed?, rules, linesAgree, codesAgree, agrees }.
 */
export async function compareReceipt(page, receipt, pictures) {
  const warnings = [];
  const render = (turned, onWarning) => renderReceipt(receipt.bytes, { ...receipt.options, turned, onWarning });
  let svg, asPrinted;
  try {
    svg = render(receipt.turned ?? false, (message, offset) => warnings.push(`${offset}: ${message}`));
    if (receipt.turned) asPrinted = render(false, () => {});
  } catch (failure) {
    return { name: receipt.name, failure: String(failure), warnings, linesAgree: false, codesAgree: false, agrees: false };
  }
  if (receipt.svg) await page.show(svg, receipt.svg);
  else await page.show(svg);
  if (pictures) await page.screenshot(join(pictures, `${receipt.name}.png`));
  const rule = /^(.)\1{11,}$/u;
  const lines = await page.linesOf(0);
  const read = receipt.ruleAsText ? lines.filter((line) => !rule.test(line)) : lines;
  const rules = lines.filter((line) => rule.test(line));
  const expected = receipt.svg ? await page.linesOf(1) : receipt.lines;
  const codes = await page.scanned(join(pictures ?? "/tmp", `${receipt.name}-codes.png`), 0);
  let printed;
  if (asPrinted) {
    await page.show(asPrinted);
    printed = await page.linesOf(0);
  }
  const linesAgree = JSON.stringify(read) === JSON.stringify(expected);
  const codesAgree = JSON.stringify(codes) === JSON.stringify([...receipt.scanned].sort());
  return { name: receipt.name, ours: read, theirs: expected, codes, warnings, printed, rules, linesAgree, codesAgree,
           agrees: linesAgree && codesAgree };
}
