// The receipt preview in Node: where text, styles and marks land for the commands a receipt sends.
// (Against receiptline's SVG, zbarimg and real pictures in chromium: tests/browser/preview.test.mjs.)
import { test } from "node:test";
import assert from "node:assert/strict";
import { renderReceipt } from "../preview/index.js";

const ESC = 0x1b, GS = 0x1d, FS = 0x1c;
const ascii = (text) => [...Buffer.from(text, "latin1")];

// The <text> elements of an SVG: where each sits and how it is drawn.
function texts(svg) {
  return [...svg.matchAll(/<text ([^>]*)>([^<]*)<\/text>/g)].map(([, attributes, text]) => {
    const attribute = (name) => attributes.match(new RegExp(`(?:^| )${name}="([^"]*)"`))?.[1];
    const [x, y] = (attribute("transform")?.match(/translate\(([-\d.]+) ([-\d.]+)\)/)?.slice(1) ?? [attribute("x"), 0]).map(Number);
    const scale = attribute("transform")?.match(/scale\(([\d.]+) ([\d.]+)\)/)?.slice(1).join("x") ?? "1x1";
    return { text, x, top: y, scale, width: Number(attribute("textLength")), bold: attribute("font-weight") === "bold",
             white: attribute("fill") === "#fff" };
  });
}

test("text lands on the printer's character cells, in its styles, alignment, spacing and code page", () => {
  const cases = [
    // name, bytes, what the texts must be (the fields given), the width of the paper
    ["plain lines", [...ascii("ABC\nDE\n")], [{ text: "ABC", x: 0, top: 0, width: 36 }, { text: "DE", x: 0, top: 30 }]],
    ["centred and right", [ESC, 0x61, 1, ...ascii("ABC\n"), ESC, 0x61, 2, ...ascii("AB\n")],
      [{ text: "ABC", x: 270 }, { text: "AB", x: 552 }]],
    ["58 mm paper", [ESC, 0x61, 1, ...ascii("ABC\n")], [{ text: "ABC", x: 174 }], 384],
    ["GS ! sizes take taller lines", [GS, 0x21, 0x12, ...ascii("AB\n"), GS, 0x21, 0, ...ascii("C\n")],
      [{ text: "AB", scale: "2x3", width: 24 }, { text: "C", top: 72 }]],
    ["ESC ! font B, bold, double width", [ESC, 0x21, 0x29, ...ascii("AB\n")], [{ text: "AB", scale: "2x1", width: 18, bold: true }]],
    ["ESC M font B", [ESC, 0x4d, 1, ...ascii("AB\n")], [{ text: "AB", width: 18 }]],
    ["inverted", [GS, 0x42, 1, ...ascii("AB\n")], [{ text: "AB", white: true }]],
    ["line spacing and feeds", [ESC, 0x33, 60, ...ascii("A\n"), ESC, 0x64, 2, ...ascii("B"), ESC, 0x4a, 7, ESC, 0x32, ...ascii("C\n")],
      [{ text: "A", top: 0 }, { text: "B", top: 180 }, { text: "C", top: 187 }]],
    ["a line too long wraps", ascii("x".repeat(33) + "\n"), [{ text: "x".repeat(32), top: 0 }, { text: "x", top: 30 }], 384],
    ["styles split a line into runs", [...ascii("a "), ESC, 0x45, 1, ...ascii("b"), ESC, 0x45, 0, ...ascii(" c\n")],
      [{ text: "a ", x: 0, bold: false }, { text: "b", x: 24, bold: true }, { text: " c", x: 36 }]],
    ["absolute and relative positions", [...ascii("a"), ESC, 0x24, 100, 0, ...ascii("b"), ESC, 0x5c, 0xf6, 0xff, ...ascii("c\n")],
      [{ text: "a", x: 0 }, { text: "b", x: 100 }, { text: "c", x: 102 }]],
    ["code pages by ESC t", [ESC, 0x74, 17, 0x80, 0x81, 0xe0, ESC, 0x74, 16, 0x80, 0xe9, ESC, 0x74, 2, 0x9b, ESC, 0x74, 18, 0xa5, 0x0a],
      [{ text: "АБр€éøą" }]],
    ["more of the encoder's and receiptline's code pages", [ESC, 0x74, 19, 0xd5, ESC, 0x74, 3, 0x8c, ESC, 0x74, 4, 0x84,
      ESC, 0x74, 5, 0x9b, ESC, 0x74, 45, 0x8a, ESC, 0x74, 14, 0x80, ESC, 0x74, 0, 0x9b, 0x0a], [{ text: "€ÔÂøŠΑ¢" }]],
    ["initialise resets the style", [ESC, 0x45, 1, GS, 0x21, 0x11, ESC, 0x74, 17, ESC, 0x40, 0x80, 0x0a],
      [{ text: "Ç", bold: false, scale: "1x1" }]],
  ];
  for (const [name, bytes, expected, width] of cases) {
    const warnings = [];
    const found = texts(renderReceipt(bytes, { width, onWarning: (message) => warnings.push(message) }));
    assert.equal(found.length, expected.length, `${name}: ${JSON.stringify(found)}`);
    expected.forEach((fields, i) => {
      for (const [key, value] of Object.entries(fields)) assert.equal(found[i][key], value, `${name}, ${key} of ${i}`);
    });
    assert.deepEqual(warnings, [], name);
  }
});

test("commands the preview does not show are skipped by their length and reported with their offset", () => {
  const cases = [
    // name, the command, the warning's beginning, its offset (1: the command's first byte)
    ["beeper", [FS, 0x28, 0x41, 2, 0, 0x30, 0x41], "GS ( A"],
    ["a GS ( function", [GS, 0x28, 0x45, 3, 0, 1, 0x41, 0x42], "GS ( E"],
    ["upside-down", [ESC, 0x7b, 1], "ESC {"],
    ["rotation", [ESC, 0x56, 1], "ESC V"],
    ["page mode's area", [ESC, 0x57, 0, 0, 0, 0, 0x41, 0x42, 0x43, 0x44], "ESC W"],
    ["a downloaded bit image", [GS, 0x2a, 1, 1, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41], "GS *"],
    ["unknown", [ESC, 0x01], "ESC 0x01"],
    ["a code page it does not know", [ESC, 0x74, 255], "ESC t 255"],
    ["a barcode with bad data", [GS, 0x6b, 67, 3, ...ascii("abc")], "GS k 67"],
    ["a QR code too long for any version", [GS, 0x28, 0x6b, 0xbb, 0x0b, 0x31, 0x50, 0x30, ...Array(3000).fill(0x41),
                                            GS, 0x28, 0x6b, 3, 0, 0x31, 0x45, 0x33, GS, 0x28, 0x6b, 3, 0, 0x31, 0x51, 0x30],
      "GS ( k", 1 + 3008 + 8],
  ];
  for (const [name, command, warning, offset = 1] of cases) {
    const warnings = [];
    const svg = renderReceipt([...ascii("A"), ...command, ...ascii("B\n")], { onWarning: (m, offset) => warnings.push([m, offset]) });
    assert.deepEqual(texts(svg).map((t) => t.text), ["AB"], name);
    if (name === "beeper") {
      assert.deepEqual(warnings, [], "FS ( is skipped by its length without a word");
    } else {
      assert.equal(warnings.length, 1, `${name}: ${JSON.stringify(warnings)}`);
      assert.ok(warnings[0][0].startsWith(warning), `${name}: ${warnings[0][0]}`);
      assert.equal(warnings[0][1], offset, name);
    }
  }
  const cut = [];
  renderReceipt([...ascii("A"), GS, 0x76, 0x30, 0, 10, 0, 10, 0, 1, 2], { onWarning: (m) => cut.push(m) });
  assert.match(cut.join(), /ends inside a command/);
});

test("images keep their dots at their density; QR modules and barcodes take the sizes set", () => {
  const pathOf = (svg) => svg.match(/<path d="([^"]*)"\/>/)?.[1];
  const cases = [
    // name, bytes, the path drawn
    ["raster, two dots", [GS, 0x76, 0x30, 0, 1, 0, 2, 0, 0x80, 0x40], "M0 0h1v1h-1zM1 1h1v1h-1z"],
    ["raster, double width and height", [GS, 0x76, 0x30, 3, 1, 0, 1, 0, 0xc0], "M0 0h4v2h-4z"],
    ["column image, 8 dots single density", [ESC, 0x2a, 0, 2, 0, 0x80, 0x80, 0x0a], "M0 0h4v3h-4z"],
    ["column image, 24 dots double density", [ESC, 0x2a, 33, 1, 0, 0x00, 0x00, 0x01, 0x0a], "M0 23h1v1h-1z"],
    ["stored graphics", [GS, 0x38, 0x4c, 11, 0, 0, 0, 0x30, 0x70, 0x30, 1, 1, 0x31, 2, 0, 1, 0, 0x40,
                         GS, 0x28, 0x4c, 2, 0, 0x30, 0x32], "M1 0h1v1h-1z"],
  ];
  for (const [name, bytes, path] of cases) {
    assert.equal(pathOf(renderReceipt(bytes)), path, name);
  }
  // A QR code of 21 modules of 5 dots; a Code 128 of module 2 and height 40 with its text below.
  const qr = renderReceipt([GS, 0x28, 0x6b, 3, 0, 0x31, 0x43, 5, GS, 0x28, 0x6b, 4, 0, 0x31, 0x50, 0x30, 0x41,
                            GS, 0x28, 0x6b, 3, 0, 0x31, 0x51, 0x30]);
  assert.match(qr, /height="105"/);
  assert.match(pathOf(qr), /^M\d+ 0h35v5h-35z/, "the finder's top row: 7 modules of 5 dots");
  const code128 = renderReceipt([GS, 0x77, 2, GS, 0x68, 40, GS, 0x48, 2, GS, 0x6b, 73, 5, ...ascii("{BAb1")]);
  assert.deepEqual(texts(code128).map((t) => [t.text, t.top]), [["Ab1", 0]]);
  assert.match(code128, /<text x="\d+" y="59"/, "the text under bars 40 dots high");
  assert.match(pathOf(code128), /^M\d+ 0h4v40h-4z/, "the start character's first bar: 2 modules");
});

test("a cut and a drawer pulse are drawn marks, and the preview's only text is the receipt's", () => {
  for (const [name, command, mark] of [
    ["full cut", [GS, 0x56, 0], 'class="cut"'], ["partial cut after a feed", [GS, 0x56, 66, 3], 'class="cut"'],
    ["ESC i", [ESC, 0x69], 'class="cut"'], ["drawer pulse", [ESC, 0x70, 0, 25, 250], 'class="drawer"'],
  ]) {
    const svg = renderReceipt([...ascii("Total 5.70\n"), ...command]);
    assert.ok(svg.includes(mark), name);
    assert.deepEqual(texts(svg).map((t) => t.text), ["Total 5.70"], name);
  }
});
