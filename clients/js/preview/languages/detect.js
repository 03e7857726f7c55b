// Which printer language a receipt speaks, decided on its head and only where no receipt of the
// other language can look the same: after ESC @ (and the CAN with which Star receipts often
// follow it), ESC GS and ESC RS begin commands in StarPRNT and Star Line, and never in ESC/POS,
// which has no command ESC 1D or ESC 1E. Anything else is not decided: the caller's language, or
// ESC/POS, applies. The two Star languages are not told apart here; StarPRNT reads both.
const ESC = 0x1b, GS = 0x1d, RS = 0x1e, CAN = 0x18;

/** "star-prnt" when the head of the bytes is Star's, otherwise null. */
export function detectLanguage(bytes) {
  let at = 0;
  while (true) {
    if (bytes[at] === ESC && bytes[at + 1] === 0x40) at += 2;
    else if (bytes[at] === CAN) at += 1;
    else break;
  }
  return bytes[at] === ESC && (bytes[at + 1] === GS || bytes[at + 1] === RS) ? "star-prnt" : null;
}
