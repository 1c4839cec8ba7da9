// The page of a SAPIENTRON session: a fixed 80 x 25 terminal, scaled to the
// window, whose bytes go to and come from one program on the server.
'use strict';

(() => {
  const COLUMNS = 80;
  const ROWS = 25;
  // The 16 colours of the VGA text screen, in the terminal's colour order
  // (the programs map their VGA colours onto these numbers).
  const VGA = {
    black: '#000000', red: '#aa0000', green: '#00aa00', yellow: '#aa5500',
    blue: '#0000aa', magenta: '#aa00aa', cyan: '#00aaaa', white: '#aaaaaa',
    brightBlack: '#555555', brightRed: '#ff5555', brightGreen: '#55ff55', brightYellow: '#ffff55',
    brightBlue: '#5555ff', brightMagenta: '#ff55ff', brightCyan: '#55ffff', brightWhite: '#ffffff',
  };
  // The same colours by the numbers the programs give them (0 black ..
  // 7 light grey, 8 dark grey .. 15 white, in the terminal's order).
  const VGA_ORDER = [VGA.black, VGA.red, VGA.green, VGA.yellow, VGA.blue, VGA.magenta, VGA.cyan, VGA.white,
    VGA.brightBlack, VGA.brightRed, VGA.brightGreen, VGA.brightYellow, VGA.brightBlue, VGA.brightMagenta,
    VGA.brightCyan, VGA.brightWhite];
  const BASE_FONT_SIZE = 20;

  const terminal = new Terminal({
    cols: COLUMNS,
    rows: ROWS,
    fontFamily: '"DejaVu Sans Mono", "Liberation Mono", monospace',
    fontSize: BASE_FONT_SIZE,
    lineHeight: 1,
    letterSpacing: 0,
    scrollback: 0,
    // Box, block and shade characters are drawn as exact cell graphics,
    // not taken from the font, so lines and shades join without gaps.
    customGlyphs: true,
    drawBoldTextInBrightColors: true,
    theme: { ...VGA, background: VGA.black, foreground: VGA.white },
  });
  const screen = document.getElementById('bildschirm');
  terminal.open(screen);
  const cursor = textCursor(terminal);
  try {
    const webgl = new WebglAddon.WebglAddon();
    webgl.onContextLoss(() => webgl.dispose());
    terminal.loadAddon(webgl);
  } catch (e) {
    // Without WebGL the page still works; the glyphs then come from the font.
    console.warn('WebGL nicht verfügbar:', e);
  }

  // Pictures at full resolution: programs that ask the terminal (primary
  // device attributes) learn that it draws sixel images.
  terminal.loadAddon(new ImageAddon.ImageAddon());

  // The whole 80 x 25 screen fills as much of the window as it can.
  function fit() {
    const box = terminal.element.querySelector('.xterm-screen');
    if (!box || !box.offsetWidth) return;
    const size = terminal.options.fontSize;
    const scale = Math.min(window.innerWidth / box.offsetWidth, window.innerHeight / box.offsetHeight);
    const wanted = Math.max(6, Math.floor(size * scale * 4) / 4);
    if (Math.abs(wanted - size) >= 0.25) terminal.options.fontSize = wanted;
    if (box.offsetWidth > window.innerWidth || box.offsetHeight > window.innerHeight)
      terminal.options.fontSize = Math.max(6, terminal.options.fontSize - 0.25);
  }
  let fitting = 0;
  window.addEventListener('resize', () => {
    clearTimeout(fitting);
    fitting = setTimeout(fit, 50);
  });
  fit();
  requestAnimationFrame(fit);

  const notice = document.getElementById('meldung');
  const noticeText = document.getElementById('meldungstext');
  document.getElementById('neu').addEventListener('click', () => location.reload());
  const state = { connected: false, ended: false };
  // For whoever reads the page from outside (the tests): the terminal and
  // the state of the session.
  window.sapientron = { terminal, state };

  function showNotice(text) {
    noticeText.textContent = text;
    notice.hidden = false;
  }

  const reader = screenReader(terminal);
  if (new URLSearchParams(location.search).get('vorlesen') === '1') reader.switchOn();
  // The page's own key: Ctrl+Alt+V (V for vorlesen), which no program uses.
  terminal.attachCustomKeyEventHandler((event) => {
    if (!(event.ctrlKey && event.altKey && !event.shiftKey && event.code === 'KeyV')) return true;
    event.preventDefault();
    if (event.type === 'keydown' && !event.repeat) reader.toggle();
    return false;
  });
  window.sapientron.cursor = cursor;
  window.sapientron.reader = reader;

  // The session's WebSocket lies beside the page, also below a path prefix
  // of a reverse proxy (/klasse7a/sitzung).
  const address = new URL('sitzung', location.href);
  address.protocol = location.protocol === 'https:' ? 'wss:' : 'ws:';
  address.search = '';
  const socket = new WebSocket(address);
  socket.binaryType = 'arraybuffer';
  socket.addEventListener('open', () => {
    state.connected = true;
    terminal.focus();
  });
  let received = false;
  socket.addEventListener('message', (event) => {
    received = true;
    terminal.write(new Uint8Array(event.data));
  });
  socket.addEventListener('close', (event) => {
    state.connected = false;
    state.ended = true;
    // A session that never began (all places taken) shows only its message;
    // one that ended keeps its last screen under the message.
    if (!received) screen.hidden = true;
    showNotice(event.reason || 'Die Verbindung zum Server ist getrennt.');
  });
  const encoder = new TextEncoder();
  terminal.onData((data) => {
    if (socket.readyState === WebSocket.OPEN) socket.send(encoder.encode(data));
  });

  // Every key belongs to the program: the terminal turns it into its
  // sequence and keeps the browser from acting on it (F1 help, F3 search,
  // F5 reload, Alt+letter menus).  Should the focus be elsewhere, it is
  // taken back and the function keys still do nothing in the browser.
  window.addEventListener('keydown', (event) => {
    if (event.defaultPrevented) return;
    if (/^F([1-9]|1[0-2])$/.test(event.key) || event.altKey) event.preventDefault();
    terminal.focus();
  });
  screen.addEventListener('mousedown', () => terminal.focus());

  // A page that goes away says so, and its session ends at once.
  window.addEventListener('pagehide', () => socket.close(1000));

  // The cursor of a VGA text screen, drawn by the page over the terminal:
  // the terminal's own cursor stays hidden, and the program's requests to
  // show, hide or reshape the cursor are taken here.
  function textCursor(term) {
    const mark = document.createElement('div');
    mark.id = 'schreibmarke';
    term.element.querySelector('.xterm-screen').appendChild(mark);
    const state = { shown: true, block: false, row: -1, column: -1 };
    // The first hide request is the page's own, for the terminal's cursor.
    let ownHide = true;
    term.write('\x1b[?25l');
    // DECTCEM (25), alone or with the blink mode (12) as curses sends them;
    // any other mode in the same request goes on to the terminal.
    const mode = (shown) => (params) => {
      if (ownHide) {
        ownHide = false;
        return false;
      }
      const modes = params.flat();
      if (!modes.includes(25) || modes.some((m) => m !== 25 && m !== 12)) return false;
      state.shown = shown;
      place();
      return true;
    };
    term.parser.registerCsiHandler({ prefix: '?', final: 'h' }, mode(true));
    term.parser.registerCsiHandler({ prefix: '?', final: 'l' }, mode(false));
    // DECSCUSR: a block (1 and 2) while inserting, an underline otherwise;
    // the terminal's default (0) is the VGA's underline.
    term.parser.registerCsiHandler({ intermediates: ' ', final: 'q' }, (params) => {
      state.block = params[0] === 1 || params[0] === 2;
      state.row = -1;
      place();
      return true;
    });

    // The colour of the character in a cell, as the terminal draws it.
    function foreground(cell) {
      const colour = (rgb, palette, isDefault, value, fallback) => {
        if (isDefault) return fallback;
        if (rgb) return '#' + value.toString(16).padStart(6, '0');
        if (palette && value < 16) return VGA_ORDER[value];
        return fallback;
      };
      if (cell.isInverse()) return colour(cell.isBgRGB(), cell.isBgPalette(), cell.isBgDefault(), cell.getBgColor(), VGA.black);
      let value = cell.getFgColor();
      if (cell.isFgPalette() && cell.isBold() && value < 8) value += 8;
      return colour(cell.isFgRGB(), cell.isFgPalette(), cell.isFgDefault(), value, VGA.white);
    }

    function place() {
      const buffer = term.buffer.active;
      if (!state.shown) {
        mark.hidden = true;
        return;
      }
      const box = mark.parentElement;
      const cellWidth = box.offsetWidth / term.cols, cellHeight = box.offsetHeight / term.rows;
      const column = Math.min(buffer.cursorX, term.cols - 1), row = buffer.cursorY;
      const cell = buffer.getLine(buffer.viewportY + row)?.getCell(column);
      const colour = cell ? foreground(cell) : VGA.white;
      // Scan lines 13 and 14 of 0 to 15, as the VGA's cursor of a 16-line cell.
      const top = state.block ? 0 : Math.round(cellHeight * 13 / 16);
      const height = state.block ? cellHeight : Math.max(2, Math.round(cellHeight * 2 / 16));
      mark.style.left = `${Math.round(column * cellWidth)}px`;
      mark.style.width = `${Math.round((column + 1) * cellWidth) - Math.round(column * cellWidth)}px`;
      mark.style.top = `${Math.round(row * cellHeight) + top}px`;
      mark.style.height = `${height}px`;
      mark.style.background = colour;
      // A cursor that moves is seen at once, as in a terminal.
      if (row !== state.row || column !== state.column) {
        mark.style.animation = 'none';
        void mark.offsetWidth;
        mark.style.animation = '';
      }
      state.row = row;
      state.column = column;
      mark.hidden = false;
    }
    term.onRender(place);
    term.onCursorMove(place);
    term.onWriteParsed(place);
    return { state, place };
  }

  // The screen for screen readers, while reading aloud is on: the 25 rows
  // as text, and what changed after each key as an announcement.
  function screenReader(term) {
    const region = document.getElementById('vorlesen');
    const rows = document.getElementById('zeilen');
    const announcement = document.getElementById('ansage');
    const hint = document.getElementById('hinweis');
    const hintOff = hint.textContent;
    const items = Array.from({ length: ROWS }, () => {
      const item = document.createElement('div');
      item.setAttribute('role', 'listitem');
      rows.appendChild(item);
      return item;
    });
    let on = false;
    let told = [];
    let settling = 0;

    // A row as words: lines, blocks and shades of the screen's boxes are
    // not read.
    const readable = (text) => text.replace(/[\u2500-\u259f]/g, ' ').replace(/\s+/g, ' ').trim();
    // The running clock (hh:mm:ss) is no change worth telling.
    const withoutClock = (text) => text.replace(/\d\d:\d\d:\d\d/g, '');
    function current() {
      const buffer = term.buffer.active;
      const texts = [];
      for (let i = 0; i < ROWS; ++i) texts.push(readable(buffer.getLine(buffer.viewportY + i)?.translateToString(true) ?? ''));
      return texts;
    }
    // Once the screen has stood still for a moment after the program's
    // output: the rows are renewed and the changed ones announced, a whole
    // new screen as all its rows.
    function settle() {
      const now = current();
      now.forEach((text, i) => { items[i].textContent = text; });
      const changed = now.filter((text, i) => text !== '' && withoutClock(text) !== withoutClock(told[i] ?? ''));
      told = now;
      if (changed.length > 0) announcement.textContent = changed.join('\n');
    }
    term.onWriteParsed(() => {
      if (!on) return;
      clearTimeout(settling);
      settling = setTimeout(settle, 150);
    });

    function switchOn() {
      on = true;
      region.hidden = false;
      hint.textContent = 'Vorlesen ist eingeschaltet: der Bildschirm steht als Liste von 25 Zeilen auf der Seite, ' +
        'was sich ändert, wird angesagt. Strg+Alt+V schaltet es aus.';
      told = [];
      settle();
    }
    function switchOff() {
      on = false;
      clearTimeout(settling);
      region.hidden = true;
      announcement.textContent = '';
      hint.textContent = hintOff;
    }
    return {
      switchOn,
      switchOff,
      toggle: () => (on ? switchOff() : switchOn()),
      get on() { return on; },
    };
  }

  // Leaving the page during a session asks first.
  window.addEventListener('beforeunload', (event) => {
    if (!state.connected) return;
    event.preventDefault();
    event.returnValue = '';
  });
})();
