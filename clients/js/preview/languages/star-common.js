// What StarPRNT and Star Line share, which is almost all of them: one table of commands, each
// with its shape and what it does to the paper, and the printer's state (style, characters,
// codes). star-prnt.js and star-line.js add the few commands of their own. Facts about the bytes
// come from what receiptline and @point-of-sale/receipt-printer-encoder write for Star printers
// and from Star's printers; many parameters may be sent as a number or as its ASCII digit
// ('1' for 1), which Star printers both take.
import { branching, counted, fixed, terminated } from "../parser.js";
import { Characters } from "../characters.js";
import { knowsCodePage } from "../code-pages.js";
import { barcode, qrModules } from "../symbols.js";
import { barcodeBlock } from "../barcode-block.js";
import { columnDots, moduleDots, rasterDots } from "../dots.js";

// ESC GS t n: the code page of each n on Star's printers, as @point-of-sale/receipt-printer-encoder
// 4.0.1 lists them (MIT licence, Niels Leenheer), and 97 (Thai code 11, which receiptline sends
// for TIS-620) from Star's own list.
export const starCodePages = {
  0: "star/standard", 1: "cp437", 2: "star/katakana", 4: "cp858", 5: "cp852", 6: "cp860", 7: "cp861",
  8: "cp863", 9: "cp865", 10: "cp866", 11: "cp855", 12: "cp857", 13: "cp862", 14: "cp864", 15: "cp737",
  16: "cp851", 17: "cp869", 18: "star/cp928", 19: "cp772", 20: "cp774", 21: "star/cp874", 32: "windows1252",
  33: "windows1250", 34: "windows1251", 64: "cp3840", 65: "cp3841", 66: "cp3843", 67: "cp3844", 68: "cp3845",
  69: "cp3846", 70: "cp3847", 71: "cp3848", 72: "cp1001", 73: "cp771", 74: "cp3001", 75: "cp3002",
  76: "cp3011", 77: "cp3012", 78: "cp3021", 79: "cp3041", 97: "thai11",
};

/**
 * A Star language for languages/index.js from its command table: begin(paper, printer, warn,
 * options) makes the printer's state; a printer model of a Star language brings its own code pages.
 */
export function starLanguage(table) {
  return {
    begin(paper, printer, warn, options = {}) {
      const codePages = printer.language?.startsWith("star") ? printer.codePages : starCodePages;
      const state = new StarPrinter(paper, { codePages, doubleByte: options.doubleByte, warn });
      state.table = table;
      return state;
    },
    text: starText,
    end(state) {
      state.paper.finish();
    },
  };
}

// A parameter sent as a number or as its ASCII digit: '0'..'9' are 0..9, 'A'..'F' 10..15.
export const digit = (n) => (n >= 0x41 && n <= 0x46 ? n - 0x37 : n >= 0x30 && n <= 0x39 ? n - 0x30 : n);
const word = (low, high) => low | (high << 8);
const signedWord = (low, high) => (word(low, high) << 16) >> 16;

// Star's fonts: A is 12 × 24 dots, B 9 × 24, C (on some models) 9 × 17.
const fonts = { A: [12, 24], B: [9, 24], C: [9, 17] };
// ESC 0 and ESC z 0: 3 mm; ESC z 1: 4 mm (at 203 dots per inch).
const lineSpacing3mm = 24, lineSpacing4mm = 32;

function initialStyle() {
  return {
    font: "A", bold: false, underline: 0, inverted: false, scaleX: 1, scaleY: 1, spacing: 0,
    qr: { model: 2, level: "L", module: 3, data: null },
  };
}

/**
 * The state of a Star printer while it reads a receipt: the paper it prints on, its style and
 * characters, and how it tells of what it does not show.
 * codePages: Star's ESC GS t n → code page name; doubleByte: the printer's double-byte set.
 */
export class StarPrinter {
  constructor(paper, { codePages, doubleByte, warn }) {
    this.paper = paper;
    this.codePages = codePages;
    this.doubleByte = doubleByte ?? null;
    this.warn = warn;
    this.looks = new Map();
    this.initialise();
  }

  initialise() {
    this.style = initialStyle();
    this.characters = new Characters(this.doubleByte);
    // Star's "normal" page at first; Japanese models start in Katakana, whose half-width
    // katakana a Shift JIS receipt sends as single bytes.
    this.characters.selectCodePage(this.codePages[this.doubleByte === "shift_jis" ? 2 : 0] ?? "cp437");
    // A Chinese or Korean Star printer reads its double-byte set at all times; a Japanese one
    // after ESC $ 1 (Shift JIS) or ESC p (JIS).
    this.kanji(this.doubleByte !== null && this.doubleByte !== "shift_jis" ? "double-byte" : null);
    this.paper.resetLayout();
    this.paper.layout.lineSpacing = lineSpacing4mm;
    this.look = null;
  }

  // Kanji mode: "shift_jis" (ESC $ 1), "jis" (ESC p), "double-byte" (a Chinese or Korean
  // printer's own set) or null (single bytes only).
  kanji(mode) {
    const characters = this.characters;
    characters.japanese = mode === "shift_jis" || mode === "jis";
    characters.codeSystem = mode === "jis" ? "jis" : "shift_jis";
    characters.kanjiMode = mode === "jis" || mode === "double-byte";
  }

  // The look of a character cell in the current style; one object per style, so that the paper
  // joins characters of one style into one run.
  currentLook() {
    if (this.look) return this.look;
    const [cellWidth, cellHeight] = fonts[this.style.font];
    const { font, bold, underline, inverted, scaleX, scaleY, spacing } = this.style;
    const key = [font, bold, underline, inverted, scaleX, scaleY, spacing].join();
    let look = this.looks.get(key);
    if (!look) {
      look = { cellWidth, cellHeight, advance: (cellWidth + spacing) * scaleX, height: cellHeight * scaleY,
               bold, underline, inverted, scaleX, scaleY, spacing, color: false, rotated: false };
      this.looks.set(key, look);
    }
    return (this.look = look);
  }

  restyle(change) {
    Object.assign(this.style, change);
    this.look = null;
  }

  print(text, wide) {
    this.paper.text(text, this.currentLook(), wide);
  }

  block({ width, height, elements }) {
    this.paper.block(width, height, elements);
  }

  // A band of dots that takes its place in the line, as text does: the LF after it feeds the paper.
  band(dots) {
    this.paper.place({ kind: "dots", width: dots.width, height: dots.height, dots, scaleX: 1, scaleY: 1 });
  }

  dots(dots, scaleX = 1, scaleY = 1, code = false) {
    this.block({ width: dots.width * scaleX, height: dots.height * scaleY,
                 elements: [{ kind: "dots", x: 0, y: 0, dots, scaleX, scaleY, code }] });
  }
}

/** Text: the bytes that start no command, read in the printer's characters. */
export function starText(printer, bytes, from, to) {
  printer.characters.decode(bytes, from, to, (text, wide) => printer.print(text, wide));
}

// Barcodes of ESC b by n1: JsBarcode's encoders through symbols.js, by their GS k number.
const barcodeTypes = { 0: 66, 1: 65, 2: 68, 3: 67, 4: 69, 5: 70, 6: 73, 7: 72, 8: 71 };
// ESC b n3 for Code 39, ITF and NW-7: the narrow and wide bars in dots (the wide are drawn 3 narrow).
const narrowWide = { 1: [2, 6], 2: [3, 9], 3: [4, 12], 4: [2, 5], 5: [3, 8], 6: [4, 10], 7: [2, 4], 8: [3, 6], 9: [4, 8] };

// ESC b n1 n2 n3 n4 data RS: a barcode of type n1, its text below when n2 is 2 or 4, its module
// (or narrow and wide bars) n3 and its height n4 in dots.
function printBarcode(printer, { at, params: [n1, n2, n3, n4], data }) {
  const type = barcodeTypes[digit(n1)];
  const mode = digit(n2);
  if (type === undefined) return printer.warn(`ESC b ${n1}: a barcode type the preview does not know`, at);
  let symbol;
  try {
    // Star's Code 128 data is plain text; the printer picks the code sets, and %X escapes control codes.
    symbol = barcode(type, type === 73 ? code128Data(data) : upcData(type, data));
  } catch (failure) {
    return printer.warn(`ESC b ${n1}: not printed, as on a printer: ${failure.message}`, at);
  }
  const width = digit(n3);
  // Code 39, ITF and NW-7 are drawn with JsBarcode's bars of 1 and 3 modules at the narrow
  // width; the others with modules of 1 + n3 dots.
  const module = type === 69 || type === 70 || type === 71 ? (narrowWide[width] ?? [2])[0] : Math.min(Math.max(width, 1), 3) + 1;
  const readableBelow = mode === 2 || mode === 4;
  printer.block(barcodeBlock(symbol, { module, height: n4 || 1, readableAbove: false, readableBelow,
                                       readableFont: { width: 12, height: 24 } }));
  if (mode === 1 || mode === 2) printer.paper.printLine();
}

// Star's Code 128 data is the text itself (with %0 for "%" and %A.. for control codes) and the
// printer picks the code sets; symbols.js takes ESC/POS's form, so the text goes in code set C
// when it is pairs of digits, else in code set A or B.
function code128Data(data) {
  const text = [];
  for (let i = 0; i < data.length; i++) {
    if (data[i] === 0x25 && i + 1 < data.length) {
      const next = data[++i];
      text.push(next === 0x30 ? 0x25 : next === 0x35 ? 0x7f : next - 64);
    } else {
      text.push(data[i]);
    }
  }
  const digits = String.fromCharCode(...text);
  if (/^(\d\d)+$/.test(digits)) return Uint8Array.from([0x7b, 0x43, ...digits.match(/\d\d/g).map(Number)]);
  const set = text.some((c) => c < 0x20) ? 0x41 : 0x42;
  return Uint8Array.from([0x7b, set, ...text.flatMap((c) => (c === 0x7b ? [c, c] : [c]))]);
}

// Star's UPC-E takes the 11 digits of the UPC-A form and prints them compressed.
function upcData(type, data) {
  if (type !== 66 || data.length !== 11) return data;
  const s = String.fromCharCode(...data);
  const [system, maker, product] = [s[0], s.slice(1, 6), s.slice(6)];
  let middle = null;
  if (/^\d\d[012]00$/.test(maker) && /^00\d\d\d$/.test(product)) middle = maker.slice(0, 2) + product.slice(2) + maker[2];
  else if (/^\d\d\d00$/.test(maker) && /^000\d\d$/.test(product)) middle = maker.slice(0, 3) + product.slice(3) + "3";
  else if (/^\d\d\d\d0$/.test(maker) && /^0000\d$/.test(product)) middle = maker.slice(0, 4) + product[4] + "4";
  else if (/^\d{5}$/.test(maker) && /^0000[5-9]$/.test(product)) middle = maker + product[4];
  if (middle === null) throw new RangeError(`UPC-A ${s} has no UPC-E form`);
  return Uint8Array.from(system + middle, (c) => c.charCodeAt(0));
}

// ESC GS y P: prints the QR code whose data ESC GS y D stored.
function printQrCode(printer, { at }) {
  const { qr } = printer.style;
  if (!qr.data) return printer.warn("ESC GS y P: prints a QR code, but no data was stored", at);
  let modules;
  try {
    modules = qrModules(qr.data, qr.level);
  } catch (failure) {
    return printer.warn(`ESC GS y P: the QR code is not printed, as on a printer: ${failure.message ?? failure}`, at);
  }
  printer.dots(moduleDots(modules), qr.module, qr.module, true);
}

const setCodePage = (printer, n, at) => {
  const name = printer.codePages[n];
  if (name && knowsCodePage(name)) printer.characters.selectCodePage(name);
  else printer.warn(`ESC GS t ${n}: a code page the preview does not know; it keeps ${printer.characters.codePage}`, at);
};

// The commands of both languages: [name, shape, what it does to the printer].
export const starCommands = [
  ["ESC @", fixed(0), (p) => p.initialise()],                                        // initialise
  ["CAN", fixed(0), (p) => { p.paper.line = []; p.paper.x = 0; }],                   // cancel the line's data
  ["LF", fixed(0), (p) => p.paper.printLine()],                                      // print and feed a line
  ["CR", fixed(0), () => {}],                                                        // nothing, as set at the factory
  ["FF", fixed(0), (p) => p.paper.printLine()],                                      // form feed
  ["HT", fixed(0), (p) => p.paper.moveTo(Math.floor(p.paper.x / 96 + 1) * 96)],      // next tab stop (every 8 cells)
  // Styles
  ["ESC E", fixed(0), (p) => p.restyle({ bold: true })],                             // emphasis on
  ["ESC F", fixed(0), (p) => p.restyle({ bold: false })],                            // emphasis off
  ["ESC -", fixed(1), (p, { params: [n] }) => p.restyle({ underline: digit(n) & 1 })], // underline n
  ["ESC _", fixed(1), () => {}],                                                     // upperline: not drawn
  ["ESC 4", fixed(0), (p) => p.restyle({ inverted: true })],                         // white on black
  ["ESC 5", fixed(0), (p) => p.restyle({ inverted: false })],                        // black on white
  ["ESC i", fixed(2), (p, { params: [h, w] }) =>                                     // ESC i n1 n2: height, width − 1
    p.restyle({ scaleY: Math.min(digit(h), 5) + 1, scaleX: Math.min(digit(w), 5) + 1 })],
  ["ESC W", fixed(1), (p, { params: [n] }) => p.restyle({ scaleX: Math.min(digit(n), 5) + 1 })], // width
  ["ESC h", fixed(1), (p, { params: [n] }) => p.restyle({ scaleY: Math.min(digit(n), 5) + 1 })], // height
  ["SO", fixed(0), (p) => p.restyle({ scaleX: 2 })],                                 // double width on
  ["DC4", fixed(0), (p) => p.restyle({ scaleX: 1 })],                                // double width off
  ["ESC RS F", fixed(1), (p, { params: [n] }) => p.restyle({ font: "ABC"[digit(n)] ?? "A" })], // font
  ["ESC SP", fixed(1), (p, { params: [n] }) => p.restyle({ spacing: Math.min(digit(n), 15) })], // right spacing
  ["ESC s", fixed(2), () => {}],                                                     // Kanji spacing: none drawn
  ["ESC M", fixed(0), () => {}], ["ESC P", fixed(0), () => {}], ["ESC :", fixed(0), () => {}], // dot-impact pitch
  ["ESC RS a", fixed(1), () => {}],                                                  // status transmission
  ["ESC RS R", fixed(1), () => {}],                                                  // Thai composition: always composed
  ["ESC GS ETX", fixed(3), () => {}],                                                // end of document
  ["ESC GS P", fixed(1), () => {}],                                                  // print start control
  ["ESC BEL", fixed(2), () => {}],                                                   // the drawer's pulse width
  ["ESC GS BEL", fixed(3), (p, { at }) => p.warn("ESC GS BEL: the buzzer is not shown", at)],    // buzzer
  ["ESC D", terminated(0, 0), () => {}],                                             // tab stops
  // Line spacing and feeds
  ["ESC 0", fixed(0), (p) => { p.paper.layout.lineSpacing = lineSpacing3mm; }],      // 3 mm
  ["ESC z", fixed(1), (p, { params: [n] }) => {                                      // 4 mm (1) or 3 mm (0)
    p.paper.layout.lineSpacing = digit(n) === 1 ? lineSpacing4mm : lineSpacing3mm;
  }],
  ["ESC a", fixed(1), (p, { params: [n] }) => { for (let i = 0; i < n; i++) p.paper.printLine(); }], // feed n lines
  ["ESC J", fixed(1), (p, { params: [n] }) => p.paper.printLine(n * 2)],             // feed n/4 mm
  // Position, margins and alignment
  ["ESC GS a", fixed(1), (p, { params: [n] }) => { p.paper.layout.align = Math.min(digit(n), 2); }],
  ["ESC GS A", fixed(2), (p, { params: [l, h] }) => p.paper.moveTo(word(l, h))],     // absolute position
  ["ESC GS R", fixed(2), (p, { params: [l, h] }) => p.paper.moveTo(p.paper.x + signedWord(l, h))], // relative
  ["ESC l", fixed(1), (p, { params: [n] }) => {                                      // left margin, in characters
    const { layout, width } = p.paper;
    const right = layout.leftMargin + layout.areaWidth;
    layout.leftMargin = Math.min(n * 12, width);
    layout.areaWidth = Math.max(0, right - layout.leftMargin);
  }],
  ["ESC Q", fixed(1), (p, { params: [n] }) => {                                      // right margin, in characters
    const { layout, width } = p.paper;
    layout.areaWidth = Math.max(0, Math.min(n * 12, width) - layout.leftMargin);
  }],
  // Characters
  ["ESC GS t", fixed(1), (p, { at, params: [n] }) => setCodePage(p, n, at)],                 // code page
  ["ESC R", fixed(1), (p, { at, params: [n] }) => {                                  // international characters
    if (!p.characters.selectInternational?.(digit(n))) p.warn(`ESC R ${n}: international characters the preview does not know`, at);
  }],
  ["ESC $", fixed(1), (p, { params: [n] }) => p.kanji(digit(n) === 1 ? "shift_jis" : null)], // Shift JIS Kanji mode
  ["ESC p", fixed(0), (p) => p.kanji("jis")],                                        // JIS Kanji mode on
  ["ESC q", fixed(0), (p) => p.kanji(null)],                                         // JIS Kanji mode off
  // Codes
  ["ESC b", terminated(4, 0x1e), printBarcode],                                      // barcode
  ["ESC GS y S", fixed(2), (p, { params: [what, n] }) => {                            // QR code settings
    const { qr } = p.style;
    if (digit(what) === 0) qr.model = digit(n);
    else if (digit(what) === 1) qr.level = "LMQH"[digit(n)] ?? "L";
    else if (digit(what) === 2) qr.module = Math.min(Math.max(digit(n), 1), 8);
  }],
  ["ESC GS y D", counted(4, ([, , low, high]) => word(low, high)), (p, { data }) => { p.style.qr.data = data; }],
  ["ESC GS y P", fixed(0), printQrCode],
  ["ESC GS y", fixed(1), (p, { at, params: [n] }) => p.warn(`ESC GS y ${String.fromCharCode(n)}: a QR code function the preview does not know`, at)],
  ["ESC GS x S", branching(1, ([n]) => fixed(digit(n) === 0 ? 3 : 1)), () => {}],   // PDF417 settings
  ["ESC GS x D", counted(2, ([low, high]) => word(low, high)), () => {}],            // PDF417 data
  ["ESC GS x P", fixed(0), (p, { at }) => p.warn("ESC GS x P: a PDF417 code is not drawn", at)],
  // Images
  ["ESC k", counted(2, ([low, high]) => 24 * word(low, high)), (p, { params: [low, high], data }) => {
    p.band(rasterDots(data, 8 * word(low, high), 24));                              // a band of 24 rows
  }],
  ["ESC X", counted(2, ([low, high]) => 3 * word(low, high)), (p, { params: [low, high], data }) => {
    p.band(columnDots(data, word(low, high), 24));                                  // 24-dot columns
  }],
  ["ESC K", counted(2, ([n]) => n), (p, { params: [n], data }) => p.band(columnDots(data, n, 8))], // 8-dot columns
  ["ESC L", counted(2, ([low, high]) => word(low, high)), (p, { params: [low, high], data }) => {
    p.band(columnDots(data, word(low, high), 8));                                   // 8-dot columns, fine
  }],
  // Cut, drawer, orientation
  ["ESC d", fixed(1), (p, { params: [n] }) => p.paper.cut(digit(n) % 2 === 1)],      // cut: odd n partial
  ["BEL", fixed(0), (p) => p.paper.openDrawer()],                                    // drawer 1
  ["FS", fixed(0), (p) => p.paper.openDrawer()],                                     // drawer 1 at once
  ["SUB", fixed(0), (p) => p.paper.openDrawer()],                                    // drawer 2
  ["EM", fixed(0), (p) => p.paper.openDrawer()],                                     // drawer 2 at once
  ["SI", fixed(0), (p) => { p.paper.layout.upsideDown = true; }],                    // upside-down printing
  ["DC2", fixed(0), (p) => { p.paper.layout.upsideDown = false; }],                  // upright
  // What no entry above takes is skipped by its first bytes and reported.
  ["ESC GS", fixed(1), (p, { at, params: [n] }) => p.warn(`ESC GS 0x${hex(n)}: an unknown command, skipped with its first byte`, at)],
  ["ESC RS", fixed(1), (p, { at, params: [n] }) => p.warn(`ESC RS 0x${hex(n)}: an unknown command, skipped with its first byte`, at)],
  ["ESC", fixed(1), (p, { at, params: [n] }) => p.warn(`ESC 0x${hex(n)}: an unknown command, skipped with its first byte`, at)],
];

const hex = (n) => n.toString(16).padStart(2, "0");
