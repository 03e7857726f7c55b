// The preview's paper in Debian's chromium, as a person sees it: pictures and a QR code sent as
// stacked bit-image bands (as several receipt libraries print them) come out whole and scan.
// Pictures of each receipt go to $SCREENSHOT_DIR/preview-paper/.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { qrDots } from "../../clients/js/preview/symbols.js";
import { isDot } from "../../clients/js/preview/dots.js";
import { openReceiptPage, picturesFolder, preview } from "./receipt_page.mjs";
import { testPicture } from "./sample_receipts.mjs";
import { pageModeReceipt } from "../../clients/js/test/page-mode-receipt.js";

const ESC = 0x1b;
const pictures = picturesFolder("preview-paper");
let page;

before(async () => {
  page = await openReceiptPage();
});
after(() => page?.close());


// Rows of dots as ESC * m bands of `tall` (8 or 24) dots, each followed by `after`.
function escStarBands(rows, m, after) {
  const tall = m >= 32 ? 24 : 8;
  const bytes = [];
  for (let top = 0; top < rows.length; top += tall) {
    const width = rows[0].length;
    bytes.push(ESC, 0x2a, m, width & 0xff, width >> 8);
    for (let x = 0; x < width; x++) {
      for (let k = 0; k < tall / 8; k++) {
        let byte = 0;
        for (let bit = 0; bit < 8; bit++) if (rows[top + k * 8 + bit]?.[x]) byte |= 0x80 >> bit;
        bytes.push(byte);
      }
    }
    bytes.push(...after);
  }
  return bytes;
}

// Each dot of `rows` made `across` × `down` dots.
const enlarged = (rows, across, down) =>
  rows.flatMap((row) => Array(down).fill(row.flatMap((dark) => Array(across).fill(dark))));

test("a picture sent in ESC * bands of 8 and 24 dots, at every density and with ESC 3 or ESC J between, reads whole", async () => {
  const { rows } = testPicture(96, 64);
  const densities = [
    // m, how a dot of the data is drawn: single density is twice as wide, 8-dot bands three times as tall
    [0, 2, 3], [1, 1, 3], [32, 2, 1], [33, 1, 1],
  ];
  const separators = [["ESC 3 0, LF", [ESC, 0x33, 0], [0x0a]], ["ESC 3 24, LF", [ESC, 0x33, 24], [0x0a]], ["ESC J 0", [], [ESC, 0x4a, 0]]];
  for (const [m, across, down] of densities) {
    // The picture's rows as the band data must hold them, so that the paper shows the picture itself.
    const data = rows.filter((_, y) => y % down === 0).map((row) => row.filter((_, x) => x % across === 0));
    for (const [name, head, after] of separators) {
      const { svg, warnings } = preview([...head, ...escStarBands(data, m, after)]);
      await page.show(svg);
      if (name === "ESC J 0") await page.screenshot(join(pictures, `banded-picture-esc-star-${m}.png`));
      assert.deepEqual(await page.darkDots(96, 64), enlarged(data, across, down).slice(0, 64).map((row) => row.slice(0, 96)),
                       `ESC * ${m}, ${name}`);
      assert.deepEqual(warnings, [], `ESC * ${m}, ${name}`);
    }
  }
});

test("a QR code sent as ESC * bands scans", async () => {
  const link = "https://app.tellumo.com/r/2026-12-15/0042";
  const dots = qrDots(new TextEncoder().encode(link), "M");
  const modules = Array.from({ length: dots.height }, (_, r) => Array.from({ length: dots.width }, (_, c) => isDot(dots, c, r)));
  const quiet = (rows, n) => [...Array(n).fill(Array(rows[0].length + 2 * n).fill(false)),
    ...rows.map((row) => [...Array(n).fill(false), ...row, ...Array(n).fill(false)]), ...Array(n).fill(Array(rows[0].length + 2 * n).fill(false))];
  const cases = [
    // name, bytes: modules of 4 dots in 24-dot bands with ESC J 0; of 3 × 3 dots in 8-dot bands with ESC 3 0
    ["24-dot bands, ESC J 0", escStarBands(enlarged(quiet(modules, 4), 4, 4), 33, [ESC, 0x4a, 0])],
    ["8-dot bands, ESC 3 0", [ESC, 0x33, 0, ...escStarBands(enlarged(quiet(modules, 4), 3, 1), 1, [0x0a])]],
  ];
  for (const [name, bytes] of cases) {
    const { svg, warnings } = preview(bytes);
    await page.show(svg);
    assert.deepEqual(await page.scanned(join(pictures, `banded-qr-${name.replace(/\W+/g, "-")}.png`)), [`QR-Code:${link}`], name);
    assert.deepEqual(warnings, [], name);
  }
});

test("red where red is selected, on thermal and dot-impact printers alike, and nowhere else", async () => {
  const GS = 0x1d, RS = 0x1e;
  const words = (text) => [...Buffer.from(text, "latin1")];
  const cases = [
    // name, bytes, options, whether red shows
    ["ESC r 1 on a thermal printer", [ESC, 0x72, 1, ...words("Total 13.60\n")], {}, true],
    ["ESC r 1 on a dot-impact printer", [ESC, 0x72, 1, ...words("Total 13.60\n")], { printerModel: "impact" }, true],
    ["GS ( N: red characters", [GS, 0x28, 0x4e, 2, 0, 48, 50, ...words("Total 13.60\n")], {}, true],
    ["Star's two-colour print mode", [ESC, RS, 0x43, 1, ESC, RS, 0x63, 1, ...words("Total 13.60\n")], { language: "star-prnt" }, true],
    ["Star's dot impact: ESC 4", [ESC, 0x34, ...words("Total 13.60\n")], { printerModel: "starimpact" }, true],
    ["GS ( L: a picture's second colour", [GS, 0x38, 0x4c, 10 + 64, 0, 0, 0, 0x30, 0x70, 0x30, 1, 1, 0x32, 32, 0, 16, 0,
      ...Array(64).fill(0xff), GS, 0x28, 0x4c, 2, 0, 0x30, 0x32], {}, true],
    ["black text", words("Total 13.60\n"), {}, false],
    ["Star's ESC 4 on a thermal printer: white on black", [ESC, 0x34, ...words("Total 13.60\n")], { printerModel: "starsbcs" }, false],
  ];
  for (const [name, bytes, options, red] of cases) {
    const { svg, warnings } = preview(bytes, options);
    await page.show(svg);
    const inks = await page.inks();
    assert.equal(inks.red > 50, red, `${name}: ${JSON.stringify(inks)}`);
    if (red) assert.ok(inks.black < inks.red / 4, `${name}: red, not black: ${JSON.stringify(inks)}`);
    assert.deepEqual(warnings, [], name);
  }
});

test("a page-mode receipt: the words stand in chromium where the bytes place them, the turned block reading upwards", async () => {
  const { svg, warnings } = preview(pageModeReceipt);
  assert.deepEqual(warnings, []);
  await page.show(svg);
  await page.screenshot(join(pictures, "page-mode.png"));
  // Each word's box on the paper, and whether its characters run up the paper.
  const words = await page.page.evaluate(() => {
    const svg = document.querySelector("svg");
    const origin = svg.getBoundingClientRect();
    return [...svg.querySelectorAll("text")].map((text) => {
      const box = text.getBoundingClientRect();
      const matrix = text.getScreenCTM();
      const first = text.getStartPositionOfChar(0), last = text.getStartPositionOfChar(text.getNumberOfChars() - 1);
      const screenY = (point) => matrix.b * point.x + matrix.d * point.y + matrix.f;
      return { text: text.textContent, left: Math.round(box.left - origin.left), top: Math.round(box.top - origin.top),
               right: Math.round(box.right - origin.left), bottom: Math.round(box.bottom - origin.top),
               upwards: screenY(last) < screenY(first) - 1 };
    });
  });
  const near = (found, expected) => Math.abs(found - expected) <= 4;
  const expected = [
    // text, left, top, right, bottom (the cells' boxes of the paper: chromium's boxes of glyphs lie within them)
    ["Before", 0, 0, 72, 24], ["Left one", 0, 30, 96, 54], ["Left two", 0, 60, 96, 84],
    ["Right one", 296, 30, 404, 54], ["Right two", 296, 60, 404, 84], ["Up", 0, 436, 24, 460], ["After", 0, 460, 60, 484],
  ];
  for (const [text, left, top, right, bottom] of expected) {
    const word = words.find((w) => w.text === text);
    assert.ok(word, `${text}: ${JSON.stringify(words)}`);
    assert.ok(near(word.left, left) && near(word.right, right) && word.top >= top - 4 && word.bottom <= bottom + 4,
              `${text}: ${JSON.stringify(word)}, not within ${[left, top, right, bottom]}`);
    assert.equal(word.upwards, text === "Up", `${text} runs ${word.upwards ? "up" : "across"}`);
  }
  assert.equal(words.length, expected.length);
});
