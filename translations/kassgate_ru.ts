<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru">
<context>
    <name>kassgate::AllowList</name>
    <message>
        <source>not an address or a range: %1</source>
        <translation>не адрес и не диапазон: %1</translation>
    </message>
</context>
<context>
    <name>kassgate::CAboutDlg</name>
    <message>
        <source>About Kassgate</source>
        <translation>О программе Kassgate</translation>
    </message>
    <message>
        <source>Kassgate, Version 1.0</source>
        <translation>Kassgate, версия 1.0</translation>
    </message>
</context>
<context>
    <name>kassgate::CKassgateDlg</name>
    <message>
        <source>Kassgate</source>
        <translation>Kassgate</translation>
    </message>
    <message>
        <source>none</source>
        <translation>нет</translation>
    </message>
    <message>
        <source>&amp;Start</source>
        <translation>&amp;Запуск</translation>
    </message>
    <message>
        <source>S&amp;top</source>
        <translation>С&amp;топ</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>Вы&amp;ход</translation>
    </message>
    <message>
        <source>ECR Server IP &amp;Port:</source>
        <translation>IP-&amp;порт сервера кассовых аппаратов:</translation>
    </message>
    <message>
        <source>QX700 Se&amp;rial Port:</source>
        <translation>Последовательный по&amp;рт QX700:</translation>
    </message>
    <message>
        <source>QX700 &amp;Baud Rate:</source>
        <translation>С&amp;корость QX700 (бод):</translation>
    </message>
    <message>
        <source>Pass&amp;word:</source>
        <translation>П&amp;ароль:</translation>
    </message>
    <message>
        <source>&amp;Log:</source>
        <translation>&amp;Журнал:</translation>
    </message>
    <message>
        <source>&amp;About Kassgate...</source>
        <translation>&amp;О программе Kassgate...</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Справка</translation>
    </message>
</context>
<context>
    <name>kassgate::CommandLine</name>
    <message>
        <source>--password-file: cannot read %1</source>
        <translation>--password-file: не удаётся прочитать %1</translation>
    </message>
    <message>
        <source>--password-file: the first line of %1 is empty</source>
        <translation>--password-file: первая строка %1 пуста</translation>
    </message>
    <message>
        <source>Usage</source>
        <translation>Использование</translation>
    </message>
    <message>
        <source>OPTIONS</source>
        <translation>ПАРАМЕТРЫ</translation>
    </message>
    <message>
        <source>Needs</source>
        <translation>Требует</translation>
    </message>
    <message>
        <source>Excludes</source>
        <translation>Исключает</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Параметры</translation>
    </message>
    <message>
        <source>Print this help message and exit</source>
        <translation>Показать эту справку и выйти</translation>
    </message>
    <message>
        <source>Run with --help for more information.</source>
        <translation>Запустите с --help, чтобы узнать больше.</translation>
    </message>
    <message>
        <source>Kassgate, the ECR server: relays the programming tool&apos;s commands from TCP to
the cash register on a serial port. Shows its dialog unless --headless is given;
the values below are then the dialog&apos;s initial values.</source>
        <translation>Kassgate, сервер кассовых аппаратов: передаёт команды программы программирования
с TCP на кассовый аппарат на последовательном порту. Показывает своё окно, если
не задан --headless; значения ниже тогда становятся начальными значениями окна.</translation>
    </message>
    <message>
        <source>Run without a window until SIGINT or SIGTERM; failures go to stderr</source>
        <translation>Работать без окна до SIGINT или SIGTERM; ошибки выводятся в stderr</translation>
    </message>
    <message>
        <source>TCP port to wait for the tool on</source>
        <translation>TCP-порт, на котором ждать программу</translation>
    </message>
    <message>
        <source>ECR serial port: a number N (the N-th port, /dev/ttyS&lt;N-1&gt;) or a device path such as /dev/ttyUSB0</source>
        <translation>Последовательный порт кассового аппарата: номер N (N-й порт, /dev/ttyS&lt;N-1&gt;) или путь к устройству, например /dev/ttyUSB0</translation>
    </message>
    <message>
        <source>Enter a serial port number or a device path.</source>
        <translation>Введите номер последовательного порта или путь к устройству.</translation>
    </message>
    <message>
        <source>ECR line speed: %1 (headless: any rate)</source>
        <translation>Скорость линии кассового аппарата: %1 (с --headless: любая скорость)</translation>
    </message>
    <message>
        <source>Enter the baud rate as a positive integer.</source>
        <translation>Введите скорость (бод) целым положительным числом.</translation>
    </message>
    <message>
        <source>Local address to listen on (default: all)</source>
        <translation>Локальный адрес для прослушивания (по умолчанию: все)</translation>
    </message>
    <message>
        <source>Enter an IP address such as 127.0.0.1.</source>
        <translation>Введите IP-адрес, например 127.0.0.1.</translation>
    </message>
    <message>
        <source>Take connections only from these addresses and CIDR ranges, IPv4 and IPv6, separated by commas (192.168.1.0/24,10.0.0.5,fd00::/8); others are closed at once</source>
        <translation>Принимать соединения только с этих адресов и CIDR-диапазонов, IPv4 и IPv6, через запятую (192.168.1.0/24,10.0.0.5,fd00::/8); остальные сразу закрываются</translation>
    </message>
    <message>
        <source>Relay a tool&apos;s commands only after a COP_REQUEST with this text (Tillora&apos;s server password); a wrong or missing one, or a command before it, gets RESULT 8 and the connection is closed. Every user sees it in the process list: prefer --password-file or %1</source>
        <translation>Передавать команды программы только после COP_REQUEST с этим текстом (пароль сервера в Tillora); неверный или отсутствующий пароль, или команда до него, получает RESULT 8, и соединение закрывается. Его видит каждый пользователь в списке процессов: лучше --password-file или %1</translation>
    </message>
    <message>
        <source>Read the password from the first line of FILE (keep it readable by the server&apos;s user alone)</source>
        <translation>Читать пароль из первой строки FILE (пусть его может читать только пользователь сервера)</translation>
    </message>
    <message>
        <source>Log connections and relayed commands to FILE (&quot;-&quot;: standard error); at 1 MiB it becomes FILE.1 and FILE starts again</source>
        <translation>Записывать соединения и переданные команды в журнал FILE (&quot;-&quot;: стандартный поток ошибок); при 1 MiB он становится FILE.1, и FILE начинается заново</translation>
    </message>
    <message>
        <source>Log the bytes of each frame in hex too</source>
        <translation>Записывать в журнал и байты каждого кадра в шестнадцатеричном виде</translation>
    </message>
    <message>
        <source>List the machine&apos;s serial ports (device, description, manufacturer, USB vendor:product) and exit</source>
        <translation>Показать последовательные порты машины (устройство, описание, производитель, USB vendor:product) и выйти</translation>
    </message>
    <message>
        <source>Try PORT, or each serial port, at every baud rate with a harmless table read; tell where a register answers and exit</source>
        <translation>Проверить PORT, или каждый последовательный порт, на каждой скорости безвредным чтением таблицы; сообщить, где отвечает кассовый аппарат, и выйти</translation>
    </message>
    <message>
        <source>Serve a simulated ECR on a pseudo-terminal instead of a serial port: the whole system on one machine</source>
        <translation>Обслуживать имитируемый кассовый аппарат на псевдотерминале вместо последовательного порта: вся система на одной машине</translation>
    </message>
    <message>
        <source>Start the simulated ECR as after a factory reset (empty lists, factory settings)</source>
        <translation>Запустить имитируемый кассовый аппарат как после сброса к заводским настройкам (пустые списки, заводские настройки)</translation>
    </message>
    <message>
        <source>Seed of the simulated ECR</source>
        <translation>Начальное значение (seed) имитируемого кассового аппарата</translation>
    </message>
    <message>
        <source>--allow: the list names no address, so it would let every address in; name the addresses, or leave --allow out</source>
        <translation>--allow: список не называет ни одного адреса и потому пропустил бы любой адрес; укажите адреса или уберите --allow</translation>
    </message>
    <message>
        <source>--baud: the dialog offers %1; other rates need --headless</source>
        <translation>--baud: окно предлагает %1; другие скорости требуют --headless</translation>
    </message>
</context>
<context>
    <name>kassgate::KassgateApp</name>
    <message>
        <source>Cannot start the simulated ECR: %1</source>
        <translation>Не удаётся запустить имитируемый кассовый аппарат: %1</translation>
    </message>
</context>
<context>
    <name>kassgate::PortCommands</name>
    <message>
        <source>a register answers at %1 baud</source>
        <translation>кассовый аппарат отвечает на %1 бод</translation>
    </message>
    <message>
        <source>no register answers at %1 to %2 baud</source>
        <translation>ни один кассовый аппарат не отвечает на %1–%2 бод</translation>
    </message>
    <message>
        <source>cannot be opened (missing, or in use by another program)</source>
        <translation>не удаётся открыть (отсутствует или занят другой программой)</translation>
    </message>
    <message>
        <source>No serial ports found.</source>
        <translation>Последовательные порты не найдены.</translation>
    </message>
</context>
<context>
    <name>kassgate::RelayServer</name>
    <message>
        <source>Cannot Accept Tillora Connection</source>
        <translation>Не удаётся принять соединение Tillora</translation>
    </message>
    <message>
        <source>Could not Recieve from Tillora</source>
        <translation>Не удалось получить данные от Tillora</translation>
    </message>
</context>
<context>
    <name>kassgate::ServerRunner</name>
    <message>
        <source>Cannot open the log file %1: %2</source>
        <translation>Не удаётся открыть журнал %1: %2</translation>
    </message>
    <message>
        <source>Unable to Listen on Tillora port,please try another port</source>
        <translation>Не удаётся слушать порт Tillora, попробуйте другой порт</translation>
    </message>
    <message>
        <source>Серийния порт не може да бъде отворен</source>
        <translation>Последовательный порт не удаётся открыть</translation>
    </message>
</context>
<context>
    <name>kassgate::ServerSettings</name>
    <message>
        <source>Enter a positive integer.</source>
        <translation>Введите целое положительное число.</translation>
    </message>
    <message>
        <source>Enter a TCP port number from 1 to 65535.</source>
        <translation>Введите номер TCP-порта от 1 до 65535.</translation>
    </message>
    <message>
        <source>The password holds a character that Windows-1251 cannot hold.</source>
        <translation>Пароль содержит символ, которого нет в Windows-1251.</translation>
    </message>
</context>
</TS>
