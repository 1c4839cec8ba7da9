import * as h from './tests/browser/harness.mjs';
await h.withServer({ fixture: false, args: ['--programm', '/tmp/da1probe'] }, async ({ server, browser }) => {
  for (let i = 0; i < 3; ++i) {
    const page = await h.openSession(browser, server.url);
    await h.sleep(2000);
    console.log((await h.screenRows(page)).filter((r) => r.includes('antwort')).map((r) => r.trim()).join(' | '));
    await page.close();
  }
});
