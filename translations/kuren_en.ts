<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>StatusWords</name>
    <message>
        <source>終了</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>終了*(既に存在)</source>
        <translation>Done*(already there)</translation>
    </message>
    <message>
        <source>途中終了(%sKb)</source>
        <translation>Partial (%s KB)</translation>
    </message>
    <message>
        <source>ｴﾗｰ(%s)</source>
        <translation>Error (%s)</translation>
    </message>
    <message>
        <source>ﾚｼﾞｭｰﾑ未ｻﾎﾟｰﾄ</source>
        <translation>Resume not supported</translation>
    </message>
    <message>
        <source>ﾛｹｰｼｮﾝ回避(URL:%s)</source>
        <translation>Redirect skipped (URL: %s)</translation>
    </message>
    <message>
        <source>ﾘﾀﾞｲﾚｸﾄ過多</source>
        <translation>Too many redirects</translation>
    </message>
    <message>
        <source>強制切断</source>
        <translation>Connection dropped</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙｵｰﾌﾟﾝｴﾗｰ</source>
        <translation>Cannot open file</translation>
    </message>
    <message>
        <source>ﾃﾞｨｽｸﾗｲﾄｴﾗｰ</source>
        <translation>Disk write error</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙ名重複(%s)</source>
        <translation>Duplicate file name (%s)</translation>
    </message>
    <message>
        <source>socketｴﾗｰ</source>
        <translation>Socket error</translation>
    </message>
    <message>
        <source>接続ｴﾗｰ</source>
        <translation>Cannot connect</translation>
    </message>
    <message>
        <source>ioctlｴﾗｰ</source>
        <translation>ioctl error</translation>
    </message>
    <message>
        <source>ﾀｲﾑｱｳﾄ</source>
        <translation>Timed out</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>Cancelled</translation>
    </message>
    <message>
        <source>送信ｴﾗｰ</source>
        <translation>Send error</translation>
    </message>
    <message>
        <source>受信ｴﾗｰ</source>
        <translation>Receive error</translation>
    </message>
    <message>
        <source>証明書ｴﾗｰ</source>
        <translation>Certificate error</translation>
    </message>
    <message>
        <source>SSLｴﾗｰ</source>
        <translation>TLS error</translation>
    </message>
    <message>
        <source>*(ﾛｹｰｼｮﾝ URL:%s)</source>
        <translation>*(Location: %s)</translation>
    </message>
    <message>
        <source>*(ﾌｧｲﾙ名:%s)</source>
        <translation>*(File name: %s)</translation>
    </message>
    <message>
        <source>実行中</source>
        <translation>Downloading</translation>
    </message>
</context>
<context>
    <name>kuren</name>
    <message>
        <source>ダウンロードが完了しました。</source>
        <translation>The download is complete.</translation>
    </message>
    <message>
        <source>ダウンロードが完了し、ダイヤルアップ切断を実行しました。</source>
        <translation>The download is complete, and the dial-up connection was hung up.</translation>
    </message>
    <message>
        <source>Windows ｿｹｯﾄの初期化に失敗しました。</source>
        <translation>The network could not be set up.</translation>
    </message>
    <message>
        <source>実行オプション /CD に指定されたフォルダは無効です。</source>
        <translation>The folder given with the /CD option is not valid.</translation>
    </message>
    <message>
        <source>起動中のｸﾚﾝにURLを渡せませんでした。作業フォルダに書き込めません。</source>
        <translation>The URLs could not be passed to the running Kuren: the working folder cannot be written to.</translation>
    </message>
    <message>
        <source><byte value="xd"/>
今回ダウンロードできなかったURLに対して、今すぐもう一度ダウンロードを実行したい場合は、「再ダウンロード」ボタンを押してください。</source>
        <translation>
To try the URLs that failed once more now, press &quot;Retry failed&quot;.</translation>
    </message>
    <message>
        <source><byte value="xd"/>
全てのURLに対して、ダウンロードが成功しました。</source>
        <translation>
Every URL was downloaded.</translation>
    </message>
    <message>
        <source><byte value="xd"/>
ファイル: %1<byte value="xd"/>
理由: %2</source>
        <translation>
File: %1
Reason: %2</translation>
    </message>
    <message>
        <source>%1(%2): %3</source>
        <translation>%1 (%2): %3</translation>
    </message>
    <message>
        <source>%1 の %2 件のURLを読み込めませんでした。</source>
        <translation>%2 URLs in %1 could not be read.</translation>
    </message>
    <message>
        <source>%1 のURLNUMがURLの数と合いません。</source>
        <translation>The URLNUM of %1 does not match its number of URLs.</translation>
    </message>
    <message>
        <source>アクセスが許可されていません</source>
        <translation>Permission denied</translation>
    </message>
    <message>
        <source>読み取り専用のファイルシステムです</source>
        <translation>Read-only file system</translation>
    </message>
    <message>
        <source>ディスクの空きが足りません</source>
        <translation>The disk is full</translation>
    </message>
    <message>
        <source>同じ名前のフォルダがあります</source>
        <translation>A folder of that name exists</translation>
    </message>
    <message>
        <source>フォルダまたはファイルが見つかりません</source>
        <translation>No such file or folder</translation>
    </message>
    <message>
        <source>ファイルが大きすぎます</source>
        <translation>The file is too large</translation>
    </message>
    <message>
        <source>同じ名前のファイルがあります</source>
        <translation>A file of that name exists</translation>
    </message>
    <message>
        <source>設定を保存できませんでした。</source>
        <translation>The settings could not be saved.</translation>
    </message>
    <message>
        <source>設定を保存できません</source>
        <translation>Cannot save the settings</translation>
    </message>
    <message>
        <source>URLﾘｽﾄを保存できません</source>
        <translation>Cannot save the URL list</translation>
    </message>
    <message>
        <source>URLﾘｽﾄを保存できませんでした。今回の変更は次の起動に残りません。</source>
        <translation>The URL list could not be saved. This session&apos;s changes will be lost at the next start.</translation>
    </message>
    <message>
        <source>%1 を読み込めませんでした(%2)。</source>
        <translation>%1 could not be read (%2).</translation>
    </message>
    <message>
        <source>元のファイルを %1 に残しました。</source>
        <translation>The original file was kept as %1.</translation>
    </message>
    <message>
        <source>元のファイルを %1 に移しました。</source>
        <translation>The original file was moved to %1.</translation>
    </message>
    <message>
        <source>元のファイルを残せないため、URLﾘｽﾄを保存しません(%1)。</source>
        <translation>The original file cannot be kept, so the URL list will not be saved (%1).</translation>
    </message>
    <message>
        <source>%1 から %2 までの整数を入力してください。</source>
        <translation>Enter a whole number from %1 to %2.</translation>
    </message>
    <message>
        <source>フォルダ「%1」が見つかりません。</source>
        <translation>The folder &quot;%1&quot; does not exist.</translation>
    </message>
    <message>
        <source>フォルダ「%1」にファイルを書き込めません。</source>
        <translation>Files cannot be written to the folder &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>整数を入力してください。</source>
        <translation>Enter a whole number.</translation>
    </message>
    <message>
        <source>格納フォルダを設定してください。</source>
        <translation>Choose a download folder.</translation>
    </message>
    <message>
        <source>ポート番号を指定してください。</source>
        <translation>Enter a port number.</translation>
    </message>
    <message>
        <source>Proxyサーバ名を指定してください。</source>
        <translation>Enter the proxy server name.</translation>
    </message>
    <message>
        <source>除外するアドレスが１文字しかありません。</source>
        <translation>The excluded address is only one character long.</translation>
    </message>
    <message>
        <source>文字列を指定してください。</source>
        <translation>Enter a text.</translation>
    </message>
    <message>
        <source>設定するURLに誤りがあります。</source>
        <translation>The URL is not valid.</translation>
    </message>
    <message>
        <source>ｸﾚﾝ</source>
        <translation>Kuren</translation>
    </message>
    <message>
        <source>HTML取得中 - ｸﾚﾝ</source>
        <translation>Reading page - Kuren</translation>
    </message>
    <message>
        <source>完了! - ｸﾚﾝ</source>
        <translation>Done! - Kuren</translation>
    </message>
    <message>
        <source>ﾄﾞﾗｯｸﾞ&amp;ﾄﾞﾛｯﾌﾟでURLが取り込めます</source>
        <translation>Drop URLs here to add them</translation>
    </message>
    <message>
        <source>中断されたﾀﾞｳﾝﾛｰﾄﾞの記録から %d 行の結果を復元しました</source>
        <translation>Recovered the results of %d rows from an interrupted download</translation>
    </message>
    <message>
        <source>ﾀﾞｳﾝﾛｰﾄﾞされたファイルは %s に格納されます。<byte value="xd"/>
次回から変更したい場合はﾒﾆｭｰ「設定」→「動作環境」で行ってください。</source>
        <translation>Downloaded files will be saved in %s.
To change this, use Settings &gt; Environment.</translation>
    </message>
    <message>
        <source>格納フォルダへのファイル書きこみに失敗しました。<byte value="xd"/>
格納フォルダの設定を確認してください。</source>
        <translation>Files could not be written to the download folder.
Check the download folder setting.</translation>
    </message>
    <message>
        <source>HTMLからURLを抽出しています</source>
        <translation>Extracting URLs from the page</translation>
    </message>
    <message>
        <source>エラーが発生しました。(%s)<byte value="xd"/>
リトライしますか？</source>
        <translation>An error occurred (%s).
Try again?</translation>
    </message>
    <message>
        <source>取り込むURLは見つかりませんでした。<byte value="xd"/>
「抽出オプション」を設定しますか？</source>
        <translation>No URLs were found to add.
Change the extraction options?</translation>
    </message>
    <message>
        <source>解析できる種類のファイルではありません。<byte value="xd"/>
URLをそのまま追加しますか？</source>
        <translation>This is not a page that can be read for links.
Add the URL itself?</translation>
    </message>
    <message>
        <source>ディスクの空き容量が足りないため、ダウンロードを中止しました。</source>
        <translation>The download was stopped because the disk is full.</translation>
    </message>
    <message>
        <source> - 記録を書けません(ディスクの空きを確認してください)</source>
        <translation> - cannot write the journal (check the free disk space)</translation>
    </message>
    <message>
        <source>不明</source>
        <translation>unknown</translation>
    </message>
    <message>
        <source>%.2fK (%.2fK/秒)</source>
        <translation>%.2f KB (%.2f KB/s)</translation>
    </message>
    <message>
        <source>%.2fKﾊﾞｲﾄ</source>
        <translation>%.2f KB</translation>
    </message>
    <message>
        <source>有効なURLがありません。</source>
        <translation>There is no URL to download.</translation>
    </message>
    <message>
        <source>ﾀﾞｳﾝﾛｰﾄﾞ状況 [ 成功:%d 失敗:%d ] 根性ﾙｰﾌﾟあと %d 回</source>
        <translation>Downloads [ done: %d  failed: %d ]  retry passes left: %d</translation>
    </message>
    <message>
        <source>(%d/%d)ﾀﾞｳﾝﾛｰﾄﾞ中 - ｸﾚﾝ</source>
        <translation>(%d/%d) Downloading - Kuren</translation>
    </message>
    <message>
        <source>ﾚｼﾞｭｰﾑﾁｪｯｸ)%s</source>
        <translation>Checking resume: %s</translation>
    </message>
    <message>
        <source>ﾚｼﾞｭｰﾑ準備)%s</source>
        <translation>Preparing resume: %s</translation>
    </message>
    <message>
        <source>接続)%s</source>
        <translation>Connecting: %s</translation>
    </message>
    <message>
        <source>受信)%s</source>
        <translation>Receiving: %s</translation>
    </message>
    <message>
        <source>待機中 (あと %d 秒)</source>
        <translation>Waiting (%d s left)</translation>
    </message>
    <message>
        <source>無題</source>
        <translation>(no name)</translation>
    </message>
    <message>
        <source>内部エラーです。</source>
        <translation>Internal error.</translation>
    </message>
    <message>
        <source>拡張子が指定されていません。</source>
        <translation>No file extension is chosen.</translation>
    </message>
    <message>
        <source>URLに誤りがあります。</source>
        <translation>The URL is not valid.</translation>
    </message>
    <message>
        <source>URL前半がありません。</source>
        <translation>The URL start is missing.</translation>
    </message>
    <message>
        <source>数値の範囲が1000を超えています。</source>
        <translation>The number range is over 1000.</translation>
    </message>
    <message>
        <source>URL前半がURLになっていません。http:// か https:// で始めてください。</source>
        <translation>The URL start is no URL. Begin it with http:// or https://.</translation>
    </message>
    <message>
        <source>ヘルプを開くブラウザが見つかりません。ブラウザで次のファイルを開いてください:
%1</source>
        <translation>No browser was found to open the help. Open this file in a browser:
%1</translation>
    </message>
    <message>
        <source>フォルダを開くプログラムが見つかりません。フォルダの場所:
%1</source>
        <translation>No program was found to open the folder. The folder is:
%1</translation>
    </message>
    <message>
        <source>格納フォルダ&quot;%1&quot;内の空フォルダの削除を行います。<byte value="xd"/>
よろしいですか？</source>
        <translation>Empty folders inside the download folder &quot;%1&quot; will be removed.
Continue?</translation>
    </message>
    <message>
        <source>ダウンロードファイル格納フォルダが設定されていません。</source>
        <translation>No download folder is set.</translation>
    </message>
    <message>
        <source>ダウンロードファイル格納フォルダに、相対パスを指定しないでください。</source>
        <translation>The download folder must not be a relative path.</translation>
    </message>
    <message>
        <source>ダウンロードファイル格納フォルダがドライブ直下である場合、安全のため実行できません。</source>
        <translation>For safety this is not done when the download folder is at the top of a drive.</translation>
    </message>
    <message>
        <source>フォルダの整理が終了しました。</source>
        <translation>The empty folders were removed.</translation>
    </message>
    <message>
        <source>ヘルプファイル zedireva.htm が見つかりません。</source>
        <translation>The help file zedireva_en.htm was not found.</translation>
    </message>
    <message>
        <source>ダウンロード実行中です。中止しますか？</source>
        <translation>A download is running. Stop it?</translation>
    </message>
    <message>
        <source>ダウンロード実行中です。終了しますか？</source>
        <translation>A download is running. Quit?</translation>
    </message>
    <message>
        <source>ファイル保存中にエラーが発生しました。</source>
        <translation>An error occurred while saving the file.</translation>
    </message>
    <message>
        <source>ファイル読みこみ中にエラーが発生しました。</source>
        <translation>An error occurred while reading the file.</translation>
    </message>
    <message>
        <source>URLﾘｽﾄﾌｧｲﾙ(*.dlu)|*.dlu|ﾃｷｽﾄﾌｧｲﾙ(*.txt)|*.txt||</source>
        <translation>URL list files (*.dlu)|*.dlu|Text files (*.txt)|*.txt||</translation>
    </message>
    <message>
        <source>指定されたダウンロードファイルの削除を行います。よろしいですか？</source>
        <translation>The downloaded files of the selected rows will be deleted. Continue?</translation>
    </message>
    <message>
        <source>いくつかのファイルの削除に失敗しました。</source>
        <translation>Some files could not be deleted.</translation>
    </message>
    <message>
        <source>正常に終了しました。</source>
        <translation>Finished.</translation>
    </message>
    <message>
        <source>ｸｯｷｰﾌｧｲﾙ「%s」を読めません</source>
        <translation>cannot read the cookies file “%s”</translation>
    </message>
    <message>
        <source>ｸｯｷｰﾌｧｲﾙ「%s」の %s 行目を読み飛ばしました</source>
        <translation>cookies file “%s”: skipped line %s</translation>
    </message>
    <message>
        <source>ｸｯｷｰﾌｧｲﾙ「%s」の %s 行目を読み飛ばしました(ほか %d 行)</source>
        <translation>cookies file “%s”: skipped line %s (and %d more)</translation>
    </message>
</context>
<context>
    <name>kuren::CAboutDialog</name>
    <message>
        <source>ｸﾚﾝ情報</source>
        <translation>About Kuren</translation>
    </message>
    <message>
        <source>ｸﾚﾝ</source>
        <translation>Kuren</translation>
    </message>
</context>
<context>
    <name>kuren::CCancellingDialog</name>
    <message>
        <source>ｷｬﾝｾﾙ処理中…</source>
        <translation>Cancelling…</translation>
    </message>
</context>
<context>
    <name>kuren::CCommandSet</name>
    <message>
        <source>完了時の処理(&amp;E)</source>
        <translation>When &amp;Finished</translation>
    </message>
    <message>
        <source>URLﾘｽﾄの自動保存(&amp;A)</source>
        <translation>&amp;Autosave URL List</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙ(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>ﾀﾞｳﾝﾛｰﾄﾞﾌｧｲﾙ(&amp;W)</source>
        <translation>Do&amp;wnloaded Files</translation>
    </message>
    <message>
        <source>根性ﾙｰﾌﾟ回数(&amp;K)</source>
        <translation>&amp;Retry Passes</translation>
    </message>
    <message>
        <source>編集(&amp;E)</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>ﾀﾞｳﾝﾛｰﾄﾞの有効/無効(&amp;F)</source>
        <translation>Ena&amp;ble/Disable Download</translation>
    </message>
    <message>
        <source>一時設定(&amp;M)</source>
        <translation>Sessio&amp;n</translation>
    </message>
    <message>
        <source>設定(&amp;T)</source>
        <translation>&amp;Settings</translation>
    </message>
    <message>
        <source>同時接続数(&amp;N)</source>
        <translation>&amp;Connections</translation>
    </message>
    <message>
        <source>ﾍﾙﾌﾟ(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>ｳｨﾝﾄﾞｳ(&amp;W)</source>
        <translation>&amp;Window</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙ追加読み込み...(&amp;O)	Ctrl+O</source>
        <translation>&amp;Open and Add...	Ctrl+O</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙに保存...(&amp;S)	Ctrl+S</source>
        <translation>&amp;Save As...	Ctrl+S</translation>
    </message>
    <message>
        <source>ｴｸｽﾌﾟﾛｰﾗ(&amp;E)</source>
        <translation>Open Download &amp;Folder</translation>
    </message>
    <message>
        <source>空ﾌｫﾙﾀﾞの削除(&amp;M)</source>
        <translation>Re&amp;move Empty Folders</translation>
    </message>
    <message>
        <source>削除(&amp;D)</source>
        <translation>&amp;Delete</translation>
    </message>
    <message>
        <source>ﾀﾞｳﾝﾛｰﾄﾞ開始(&amp;G)	Ctrl+E</source>
        <translation>Start &amp;Download	Ctrl+E</translation>
    </message>
    <message>
        <source>ﾀﾞｳﾝﾛｰﾄﾞ中止(&amp;Q)	Ctrl+Q</source>
        <translation>Sto&amp;p Download	Ctrl+Q</translation>
    </message>
    <message>
        <source>終了(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>最後の削除分を戻す(&amp;U)	Ctrl+Z</source>
        <translation>&amp;Undo Delete	Ctrl+Z</translation>
    </message>
    <message>
        <source>ｺﾋﾟｰ(&amp;C)	Ctrl+C</source>
        <translation>&amp;Copy	Ctrl+C</translation>
    </message>
    <message>
        <source>削除(&amp;D)	Del</source>
        <translation>&amp;Delete	Del</translation>
    </message>
    <message>
        <source>ｵｰﾙｸﾘｱ(&amp;L)	Ctrl+L</source>
        <translation>C&amp;lear All	Ctrl+L</translation>
    </message>
    <message>
        <source>重複を削除(&amp;T)</source>
        <translation>Remove Duplica&amp;tes</translation>
    </message>
    <message>
        <source>すべて選択(&amp;A)	Ctrl+A</source>
        <translation>Select &amp;All	Ctrl+A</translation>
    </message>
    <message>
        <source>条件編集...(&amp;F)	Ctrl+F</source>
        <translation>Select by &amp;Filter...	Ctrl+F</translation>
    </message>
    <message>
        <source>抽出手動実行・履歴...(&amp;H)</source>
        <translation>Extract Lin&amp;ks from Page...</translation>
    </message>
    <message>
        <source>ｸﾘｯﾌﾟﾎﾞｰﾄﾞから追加(&amp;P)	Ctrl+V </source>
        <translation>&amp;Paste from Clipboard	Ctrl+V </translation>
    </message>
    <message>
        <source>作成...(&amp;M)	Ctrl+M</source>
        <translation>&amp;Make Numbered URLs...	Ctrl+M</translation>
    </message>
    <message>
        <source>ｼｬｯﾌﾙｿｰﾄ(&amp;S)</source>
        <translation>&amp;Shuffle</translation>
    </message>
    <message>
        <source>Referer設定...(&amp;R)</source>
        <translation>Set &amp;Referer...</translation>
    </message>
    <message>
        <source>有効にする(&amp;E)</source>
        <translation>&amp;Enable</translation>
    </message>
    <message>
        <source>無効にする(&amp;O)</source>
        <translation>Disa&amp;ble</translation>
    </message>
    <message>
        <source>何もしない(&amp;N)</source>
        <translation>&amp;Nothing</translation>
    </message>
    <message>
        <source>切断のみ(&amp;D)</source>
        <translation>Hang &amp;Up Only</translation>
    </message>
    <message>
        <source>切断とｼｬｯﾄﾀﾞｳﾝ(&amp;S)</source>
        <translation>Hang Up and &amp;Shut Down</translation>
    </message>
    <message>
        <source>自動保存する(&amp;T)</source>
        <translation>Au&amp;tosave</translation>
    </message>
    <message>
        <source>自動保存しない(&amp;F)</source>
        <translation>Do &amp;Not Autosave</translation>
    </message>
    <message>
        <source>常に手前に表示(&amp;A)</source>
        <translation>&amp;Always on Top</translation>
    </message>
    <message>
        <source>抽出ｵﾌﾟｼｮﾝ...(&amp;I)</source>
        <translation>Extract&amp;ion Options...</translation>
    </message>
    <message>
        <source>動作環境...(&amp;C)</source>
        <translation>E&amp;nvironment...</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙ移動設定...(&amp;M)</source>
        <translation>File &amp;Moving...</translation>
    </message>
    <message>
        <source>Proxy環境...(&amp;P)</source>
        <translation>&amp;Proxy...</translation>
    </message>
    <message>
        <source>ﾀﾞｳﾝﾛｰﾄﾞｳｨﾝﾄﾞｳ表示(&amp;V)</source>
        <translation>Show Download &amp;Window</translation>
    </message>
    <message>
        <source>目次(&amp;C)</source>
        <translation>&amp;Contents</translation>
    </message>
    <message>
        <source>ｸﾚﾝ情報(&amp;A)</source>
        <translation>&amp;About Kuren</translation>
    </message>
    <message>
        <source>URL(&amp;U)</source>
        <translation>&amp;URL</translation>
    </message>
</context>
<context>
    <name>kuren::CCompletionDialog</name>
    <message>
        <source>確認(&amp;O)</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>再ﾀﾞｳﾝﾛｰﾄﾞ(&amp;R)</source>
        <translation>&amp;Retry failed</translation>
    </message>
    <message>
        <source>ﾀﾞｳﾝﾛｰﾄﾞ完了</source>
        <translation>Download Complete</translation>
    </message>
    <message>
        <source>今回の結果</source>
        <translation>This run</translation>
    </message>
    <message>
        <source>ﾀﾞｳﾝﾛｰﾄﾞが成功したURL数:</source>
        <translation>URLs downloaded:</translation>
    </message>
    <message>
        <source>ﾀﾞｳﾝﾛｰﾄﾞできなかったURL数:</source>
        <translation>URLs failed:</translation>
    </message>
</context>
<context>
    <name>kuren::CConditionEditDialog</name>
    <message>
        <source>条件編集</source>
        <translation>Select by Filter</translation>
    </message>
    <message>
        <source>以下の文字列を含む</source>
        <translation>contains the text</translation>
    </message>
    <message>
        <source>以下の文字列を含まない</source>
        <translation>does not contain the text</translation>
    </message>
    <message>
        <source>削除する</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>選択する</source>
        <translation>Select</translation>
    </message>
    <message>
        <source>実行(&amp;O)</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>URLの条件:</source>
        <translation>URL:</translation>
    </message>
    <message>
        <source>文字列:</source>
        <translation>Text:</translation>
    </message>
    <message>
        <source>編集方法:</source>
        <translation>Action:</translation>
    </message>
</context>
<context>
    <name>kuren::CDesktopNotifier</name>
    <message>
        <source>ﾀﾞｳﾝﾛｰﾄﾞが終わりました - ｸﾚﾝ</source>
        <translation>Downloads finished - Kuren</translation>
    </message>
    <message>
        <source>成功: %1 件  失敗: %2 件</source>
        <translation>Done: %1  Failed: %2</translation>
    </message>
    <message>
        <source>表示</source>
        <translation>Show</translation>
    </message>
</context>
<context>
    <name>kuren::CDownloadPanel</name>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>予約</source>
        <translation>Stop after</translation>
    </message>
    <message>
        <source>この接続を今すぐ止めます（他の接続は続きます）</source>
        <translation>Stops this connection now (the others go on)</translation>
    </message>
    <message>
        <source>この接続を今のURLの後で止めます（他の接続は続きます）</source>
        <translation>Stops this connection after the current URL (the others go on)</translation>
    </message>
</context>
<context>
    <name>kuren::CEnvironmentDialog</name>
    <message>
        <source>動作環境設定</source>
        <translation>Environment</translation>
    </message>
    <message>
        <source>参照(&amp;D)...</source>
        <translation>&amp;Browse...</translation>
    </message>
    <message>
        <source>常に表示しない</source>
        <translation>Never</translation>
    </message>
    <message>
        <source>抽出先ｻｰﾊﾞ変更時表示</source>
        <translation>When the server changes</translation>
    </message>
    <message>
        <source>常に表示</source>
        <translation>Always</translation>
    </message>
    <message>
        <source>完了時にﾀﾞｲｱﾛｸﾞを表示しない</source>
        <translation>No report when a run ends</translation>
    </message>
    <message>
        <source>自動ｼｬｯﾌﾙｿｰﾄを行わない</source>
        <translation>Do not shuffle the list before a run</translation>
    </message>
    <message>
        <source>ﾀﾞｳﾝﾛｰﾄﾞするｻｲﾄによって必要な設定</source>
        <translation>Settings some sites need</translation>
    </message>
    <message>
        <source>ﾛｹｰｼｮﾝを禁止する</source>
        <translation>Do not follow redirects</translation>
    </message>
    <message>
        <source>URLﾃﾞｺｰﾄﾞしない</source>
        <translation>Do not decode URLs</translation>
    </message>
    <message>
        <source>ｸﾚﾝ標準</source>
        <translation>Kuren</translation>
    </message>
    <message>
        <source>IE6.0ﾀｲﾌﾟ</source>
        <translation>IE 6.0 type</translation>
    </message>
    <message>
        <source>Netscape7.1ﾀｲﾌﾟ</source>
        <translation>Netscape 7.1 type</translation>
    </message>
    <message>
        <source>追加の設定</source>
        <translation>More settings</translation>
    </message>
    <message>
        <source>接続を維持して次のURLに使う(Keep-Alive)</source>
        <translation>Keep connections open for the next URL (Keep-Alive)</translation>
    </message>
    <message>
        <source>見ていない間にﾀﾞｳﾝﾛｰﾄﾞが終わったら通知する</source>
        <translation>Notify me when downloads end while I look elsewhere</translation>
    </message>
    <message>
        <source>保存(&amp;O)</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>ﾀｲﾑｱｳﾄ秒数:</source>
        <translation>Timeout (seconds):</translation>
    </message>
    <message>
        <source>(1から300まで)</source>
        <translation>(1 to 300)</translation>
    </message>
    <message>
        <source>URL間の待ち時間(秒):</source>
        <translation>Wait between URLs (seconds):</translation>
    </message>
    <message>
        <source>(0から60まで)</source>
        <translation>(0 to 60)</translation>
    </message>
    <message>
        <source>D&amp;&amp;D時の抽出ﾀﾞｲｱﾛｸﾞ</source>
        <translation>Extraction dialog on drop</translation>
    </message>
    <message>
        <source>User-Agent:</source>
        <translation>User-Agent:</translation>
    </message>
    <message>
        <source>Accept-Language:</source>
        <translation>Accept-Language:</translation>
    </message>
    <message>
        <source>ﾀﾞｳﾝﾛｰﾄﾞﾌｧｲﾙ格納ﾌｫﾙﾀﾞ:</source>
        <translation>Download folder:</translation>
    </message>
    <message>
        <source>格納ﾌｫﾙﾀﾞを選択してください</source>
        <translation>Choose the download folder</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙ名のないURLはｻｰﾊﾞが示すﾌｧｲﾙ名で保存する</source>
        <translation>Save URLs without a file name under the name the server gives</translation>
    </message>
    <message>
        <source>ｸｯｷｰﾌｧｲﾙ(&amp;K):</source>
        <translation>Coo&amp;kies file:</translation>
    </message>
    <message>
        <source>ﾛｸﾞｲﾝが必要なｻｲﾄ用。ﾌﾞﾗｳｻﾞなどが書き出すNetscape形式のﾌｧｲﾙを、ﾀﾞｳﾝﾛｰﾄﾞ開始時に読みます</source>
        <translation>For sites that need a login: a Netscape-format file as browsers export it, read when a download starts</translation>
    </message>
    <message>
        <source>参照(&amp;R)...</source>
        <translation>B&amp;rowse...</translation>
    </message>
    <message>
        <source>ｸｯｷｰﾌｧｲﾙを選択してください</source>
        <translation>Choose the cookies file</translation>
    </message>
</context>
<context>
    <name>kuren::CExtractOptionsDialog</name>
    <message>
        <source>ｲﾒｰｼﾞ</source>
        <translation>Images</translation>
    </message>
    <message>
        <source>音声/動画</source>
        <translation>Audio/video</translation>
    </message>
    <message>
        <source>圧縮</source>
        <translation>Archives</translation>
    </message>
    <message>
        <source>その他</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>限定しない</source>
        <translation>Any</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙ名に数値が含まれるﾌｧｲﾙのみ抽出</source>
        <translation>Only files with a number in their name</translation>
    </message>
    <message>
        <source>実行(&amp;E)</source>
        <translation>&amp;Extract</translation>
    </message>
    <message>
        <source>設定保存のみ(&amp;S)</source>
        <translation>&amp;Save only</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>抽出ｵﾌﾟｼｮﾝ</source>
        <translation>Extraction Options</translation>
    </message>
    <message>
        <source>ﾘﾝｸされているﾌｧｲﾙ</source>
        <translation>Linked files</translation>
    </message>
    <message>
        <source>ｲﾒｰｼﾞ表示されるﾌｧｲﾙ</source>
        <translation>Images shown on the page</translation>
    </message>
    <message>
        <source>ﾘﾝｸ/ｲﾒｰｼﾞ両方</source>
        <translation>Both links and images</translation>
    </message>
    <message>
        <source>埋め込みFLASH/動画/音楽</source>
        <translation>Embedded Flash/video/music</translation>
    </message>
    <message>
        <source>解析しない</source>
        <translation>Do not read</translation>
    </message>
    <message>
        <source>ﾘﾝｸ先ﾍﾟｰｼﾞのみ解析</source>
        <translation>Read linked pages only</translation>
    </message>
    <message>
        <source>拡張子</source>
        <translation>Extensions</translation>
    </message>
    <message>
        <source>抽出ﾌｧｲﾙ:</source>
        <translation>Extract:</translation>
    </message>
    <message>
        <source>ﾘﾝｸ先:</source>
        <translation>Linked pages:</translation>
    </message>
</context>
<context>
    <name>kuren::CFileMoveDialog</name>
    <message>
        <source>ﾌｧｲﾙの移動設定</source>
        <translation>File Moving</translation>
    </message>
    <message>
        <source>ﾀﾞｳﾝﾛｰﾄﾞ済みﾌｧｲﾙを移動する</source>
        <translation>Move downloaded files</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙ移動先ﾌｫﾙﾀﾞ:</source>
        <translation>Move to folder:</translation>
    </message>
    <message>
        <source>参照(&amp;D)...</source>
        <translation>&amp;Browse...</translation>
    </message>
    <message>
        <source>一階層上のﾃﾞｨﾚｸﾄﾘ名をﾌｧｲﾙの先頭に付加</source>
        <translation>Put the parent folder&apos;s name before the file name</translation>
    </message>
    <message>
        <source>D&amp;&amp;D時にﾀﾞｳﾝﾛｰﾄﾞが終了したURLを削除</source>
        <translation>Remove downloaded URLs on drop</translation>
    </message>
    <message>
        <source>空ﾌｫﾙﾀﾞ自動削除</source>
        <translation>Remove empty folders</translation>
    </message>
    <message>
        <source>↑このｵﾌﾟｼｮﾝを使用する場合は、ﾀﾞｳﾝﾛｰﾄﾞﾌｧｲﾙ格納ﾌｫﾙﾀﾞがｸﾚﾝ専用かどうかを確認してください</source>
        <translation>↑ Use this only when the download folder is Kuren&apos;s alone</translation>
    </message>
    <message>
        <source>保存(&amp;O)</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>移動先ﾌｫﾙﾀﾞを選択してください</source>
        <translation>Choose the folder to move to</translation>
    </message>
</context>
<context>
    <name>kuren::CProxyDialog</name>
    <message>
        <source>Proxy設定</source>
        <translation>Proxy</translation>
    </message>
    <message>
        <source>Proxyを使用する</source>
        <translation>Use a proxy</translation>
    </message>
    <message>
        <source>Proxy情報</source>
        <translation>Proxy server</translation>
    </message>
    <message>
        <source>保存(&amp;O)</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>Proxyｻｰﾊﾞ名:</source>
        <translation>Server:</translation>
    </message>
    <message>
        <source>ﾎﾟｰﾄ番号:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>次で終わるドメインには使用しない(1つのみ):</source>
        <translation>Not for domains ending in (one only):</translation>
    </message>
</context>
<context>
    <name>kuren::CRefererDialog</name>
    <message>
        <source>Referer設定</source>
        <translation>Set Referer</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>kuren::CUrlCreateDialog</name>
    <message>
        <source>URL作成</source>
        <translation>Make Numbered URLs</translation>
    </message>
    <message>
        <source>数値の範囲</source>
        <translation>Number range</translation>
    </message>
    <message>
        <source>ﾃｽﾄ</source>
        <translation>Test</translation>
    </message>
    <message>
        <source>試作(&amp;T)</source>
        <translation>&amp;Try</translation>
    </message>
    <message>
        <source>作成(&amp;O)</source>
        <translation>&amp;Make</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>から</source>
        <translation>to</translation>
    </message>
    <message>
        <source>まで</source>
        <translation>inclusive,</translation>
    </message>
    <message>
        <source>桁</source>
        <translation>digits</translation>
    </message>
    <message>
        <source>URL前半:</source>
        <translation>URL start:</translation>
    </message>
    <message>
        <source>URL後半:</source>
        <translation>URL end:</translation>
    </message>
    <message>
        <source>範囲を調べる</source>
        <translation>Find range</translation>
    </message>
    <message>
        <source>開始番号（「から」）のURLからサーバーに問い合わせて、番号が続いている範囲を「から」「まで」に入れます。途中の欠番には気付きません。</source>
        <translation>Asks the server, from the first number&apos;s URL on, which numbers exist, and fills in that range. A gap inside the range goes unnoticed.</translation>
    </message>
    <message>
        <source>調べています...</source>
        <translation>Probing...</translation>
    </message>
    <message>
        <source>調べています... %1 回目</source>
        <translation>Probing... request %1</translation>
    </message>
    <message>
        <source>%1 から %2 まで見つかりました（%3 回問い合わせ）</source>
        <translation>Found %1 to %2 (%3 requests)</translation>
    </message>
    <message>
        <source>範囲が見つかりません: 開始番号のURLがありません（%1）</source>
        <translation>No range found: the start number&apos;s URL does not exist (%1)</translation>
    </message>
    <message>
        <source>範囲が見つかりません: サーバーはない番号にも同じ答えを返します</source>
        <translation>No range found: the server answers numbers that do not exist alike</translation>
    </message>
    <message>
        <source>範囲が見つかりません: %1（%2）</source>
        <translation>No range found: %1 (%2)</translation>
    </message>
    <message>
        <source>中止</source>
        <translation>Stop</translation>
    </message>
</context>
<context>
    <name>kuren::CUrlListModel</name>
    <message>
        <source>状態</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>時間</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>ﾀﾞｳﾝﾛｰﾄﾞﾌｧｲﾙ</source>
        <translation>File</translation>
    </message>
    <message>
        <source>URL簡易表示</source>
        <translation>Short URL</translation>
    </message>
</context>
</TS>
